#pragma once
// What the renderer link's benchmarks share: a free loopback port and an
// empty scene for the stand-in renderer.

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
// benchmark; its folder is where the stand-in keeps its record. The empty
// text when the folder could not be made.
inline std::string EmptyScene(const std::string& benchmark, std::string& folder) {
    std::string folder_template = "/tmp/" + benchmark + ".XXXXXX";
    if (!mkdtemp(folder_template.data())) return std::string();
    folder = folder_template;
    const std::string rib = folder + "/scene.rib";
    if (FILE* file = std::fopen(rib.c_str(), "w")) {
        std::fputs("WorldBegin\nWorldEnd\n", file);
        std::fclose(file);
    }
    return rib;
}

}  // namespace Nelo::bench
