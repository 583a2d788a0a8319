// Answers the numpy reference's questions about the panorama view state and
// the culler: one command a line on standard input, one line of numbers on
// standard output for each query. An unknown command ends with status 2.

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/clock.h"
#include "facet/panorama/culler.h"
#include "facet/panorama/tests/support/recording_panorama.h"

namespace {

using Nelo::Box2f;
using Nelo::Matrix;
using Nelo::Vector2;
using Nelo::Vector2f;
using Nelo::Vector3;
using View = Nelo::Facet::PanoramaBase::View;

// %.9g gives nine significant digits, enough for every float to read back unchanged. Values are
// separated by single spaces, with no leading space.
void Print(const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) std::printf(i ? " %.9g" : "%.9g", values[i]);
    std::printf("\n");
}

// Eight numbers, in the same field order that ReadView reads.
void PrintView(const View& v) {
    Print({v.offset.x, v.offset.y, v.scale.x, v.scale.y, v.rotate, v.tilt, v.field_of_view, v.height});
}

// Prints all 16 values in the order getValue stores them.
void PrintMatrix(const Matrix& m) { Print(std::vector<double>(m.getValue(), m.getValue() + 16)); }

void PrintBox(const Box2f& b) { Print({b.min.x, b.min.y, b.max.x, b.max.y}); }

// Reads whitespace-separated numbers from one command line. A missing or malformed number gives 0.
class Reader {
public:
    explicit Reader(std::istringstream& in) : in_(in) {}
    float Float() {
        float v = 0;
        in_ >> v;
        return v;
    }
    int Int() {
        int v = 0;
        in_ >> v;
        return v;
    }
    Vector2f Point() {
        // x is read into a local first because the order in which constructor arguments are
        // evaluated is unspecified. Without this, x and y could swap.
        const float x = Float();
        return Vector2f(x, Float());
    }
    Vector2<int> Pixel() {
        const int x = Int();
        return Vector2<int>(x, Int());
    }
    Box2f Box() {
        // The first point read becomes the box's first corner.
        const Vector2f a = Point();
        return Box2f(a, Point());
    }
    // The field order must match what the reference sends and what PrintView prints.
    View ReadView() {
        View v;
        v.offset = Point();
        v.scale = Point();
        v.rotate = Float();
        v.tilt = Float();
        v.field_of_view = Float();
        v.height = Float();
        return v;
    }
    Matrix ReadMatrix() {
        Matrix m;
        for (int i = 0; i < 16; ++i) m.getValue()[i] = Float();
        return m;
    }

private:
    std::istringstream& in_;
};

}  // namespace

int main() {
    // owner holds the current panorama. "reset" replaces it with a fresh default one.
    auto owner = std::make_unique<Nelo::testing::RecordingPanorama>();
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        // Blank lines are skipped and produce no output.
        if (!(words >> command)) continue;
        Reader in(words);
        // Bound once per line, so a reset takes effect from the next command.
        Nelo::testing::RecordingPanorama& panorama = *owner;
        if (command == "reset") {
            owner = std::make_unique<Nelo::testing::RecordingPanorama>();
        } else if (command == "size") {
            panorama.SetWindowSize(in.Pixel());
        } else if (command == "flip") {
            panorama.SetFlipY(in.Int() != 0);
        } else if (command == "aspect") {
            panorama.SetKeepAspect(in.Int() != 0);
        } else if (command == "view") {
            panorama.Store(in.ReadView());
        } else if (command == "limit") {
            // which selects offset x, offset y, scale x or scale y for 0 to 3. Any other value
            // sets nothing.
            const int which = in.Int();
            // The minimum is read into a local so that it is read before the maximum.
            const float minimum = in.Float();
            const Nelo::Facet::PanoramaBase::Limit limit{minimum, in.Float()};
            if (which == 0) panorama.SetOffsetXRange(limit);
            if (which == 1) panorama.SetOffsetYRange(limit);
            if (which == 2) panorama.SetScaleXRange(limit);
            if (which == 3) panorama.SetScaleYRange(limit);
        } else if (command == "extent") {
            panorama.SetExtent(in.Box());
            PrintView(panorama.CurrentView());
        } else if (command == "c2w") {
            // c2w yields whole pixels, and w2c takes whole pixels.
            const Vector2<int> w = panorama.CanvasToWindow(in.Point());
            Print({double(w.x), double(w.y)});
        } else if (command == "w2c") {
            const Vector2f c = panorama.WindowToCanvas(in.Pixel());
            Print({c.x, c.y});
        } else if (command == "matrix") {
            PrintMatrix(panorama.CanvasToWindowMatrix());
        } else if (command == "tilt_matrix") {
            PrintMatrix(panorama.TiltMatrix());
        } else if (command == "project") {
            const Vector2f w = panorama.ProjectToWindow(in.Point());
            Print({w.x, w.y});
        } else if (command == "on_plane") {
            const Vector2f c = panorama.WindowToCanvasOnPlane(in.Pixel());
            Print({c.x, c.y});
        } else if (command == "keep_under") {
            // The first point is a canvas point at z 0, and the second is a window point. The
            // returned view is printed.
            const Vector2f c = in.Point();
            PrintView(panorama.KeepPointUnder(panorama.CurrentView(), Vector3<float>(c.x, c.y, 0), in.Point()));
        } else if (command == "print") {
            PrintView(panorama.CurrentView());
        } else if (command == "constrain") {
            // Constrains a copy and prints it. Nothing here stores the copy back into the
            // panorama.
            View v = panorama.CurrentView();
            panorama.Constrain(v);
            PrintView(v);
        } else if (command == "show_box") {
            panorama.ShowBox(in.Box(), false);
            PrintView(panorama.CurrentView());
        } else if (command == "begin") {
            panorama.BeginDrag(in.Pixel());
        } else if (command == "pan") {
            panorama.PanDrag(in.Pixel());
            PrintView(panorama.CurrentView());
        } else if (command == "zoom_drag") {
            const Vector2<int> from = in.Pixel();
            panorama.ZoomDrag(from, in.Pixel());
            PrintView(panorama.CurrentView());
        } else if (command == "zoom_at") {
            const float factor = in.Float();
            panorama.ZoomAt(factor, in.Pixel());
            PrintView(panorama.CurrentView());
        } else if (command == "spin") {
            panorama.SpinDrag(in.Pixel());
            PrintView(panorama.CurrentView());
        } else if (command == "tilt") {
            panorama.TiltDrag(in.Pixel());
            PrintView(panorama.CurrentView());
        } else if (command == "freeze") {
            // Freezing the clock and advancing it by hand makes "animate" followed by "animated"
            // give repeatable views.
            Nelo::FreezeClock();
        } else if (command == "advance") {
            Nelo::AdvanceClock(in.Float());
        } else if (command == "animate") {
            const View target = in.ReadView();
            panorama.AnimateView(target, in.Float());
        } else if (command == "animated") {
            PrintView(panorama.AnimatedView());
        } else if (command == "far_cut") {
            Print({panorama.FarCut()});
        } else if (command == "region_box") {
            const Box2f region = in.Box();
            PrintBox(panorama.RegionCanvasBox(region, in.Float()));
        } else if (command == "culler" || command == "projected") {
            // "projected" reads an extra frame matrix first. Both commands then read five matrices
            // in a fixed order: object, view, projection, region, viewport.
            const Matrix frame = command == "projected" ? in.ReadMatrix() : Matrix();
            Nelo::GlTransforms transforms;
            transforms.SetObject(in.ReadMatrix());
            transforms.SetView(in.ReadMatrix());
            transforms.SetProjection(in.ReadMatrix());
            transforms.SetRegionMatrix(in.ReadMatrix());
            transforms.SetViewportMatrix(in.ReadMatrix());
            const Nelo::Culler culler(transforms);
            if (command == "culler")
                PrintBox(culler.Rect());
            else
                Print({culler.ProjectedSize(frame), culler.ProjectedRegionSize(frame)});
        } else {
            // The message goes to standard error, so standard output holds only lines of numbers.
            std::fprintf(stderr, "unknown command: %s\n", command.c_str());
            return 2;
        }
        // Flushed after every command so a process reading through a pipe sees each answer at
        // once.
        std::fflush(stdout);
    }
    return 0;
}
