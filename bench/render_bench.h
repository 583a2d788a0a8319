#pragma once
// What the renderer link's benchmarks share: a free loopback port and an
// empty scene for the stand-in renderer.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "apps/lighting/render/tcp_socket.h"

namespace Nelo::bench {

// A free loopback port, taken by the next system.
inline int FreePort() {
    Nelo::TcpSocket probe("127.0.0.1", 0, true);
    return probe.Port();
}

// An empty scene in a new scratch folder under /tmp named after the
// benchmark; its folder is where the stand-in keeps its record. The scene,
// the stand-in's copy of it and the folder go with the object.
class EmptyScene {
public:
    explicit EmptyScene(const std::string& benchmark) {
        std::string folder_template = "/tmp/" + benchmark + ".XXXXXX";
        if (!mkdtemp(folder_template.data())) return;
        folder = folder_template;
        rib = folder + "/scene.rib";
        render_rib_ = folder + "/render.rib";
        if (FILE* file = std::fopen(rib.c_str(), "w")) {
            std::fputs("WorldBegin\nWorldEnd\n", file);
            std::fclose(file);
        }
    }
    // Removes without allocating, so that nothing can throw.
    ~EmptyScene() {
        if (folder.empty()) return;
        std::remove(render_rib_.c_str());
        std::remove(rib.c_str());
        rmdir(folder.c_str());
    }
    EmptyScene(const EmptyScene&) = delete;
    EmptyScene& operator=(const EmptyScene&) = delete;

    // The folder and the scene in it; both empty when the folder could not
    // be made.
    std::string folder;
    std::string rib;

private:
    std::string render_rib_;
};

}  // namespace Nelo::bench
