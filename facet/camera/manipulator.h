#pragma once
// 3-D handles that a GL view draws over its scene and the user drags with
// the mouse: the manipulator interface, the record of the view's mode and
// camera that every call receives, the nearest-candidate picker of a press,
// and the manipulator of a matrix (axis arrows to move it, rotation rings to
// turn it). Window points are pixels with y up: a Qt mouse position (x, y)
// becomes (x, height - 1 - y).

#include <cmath>
#include <limits>
#include <utility>

#include <QtCore/QObject>

#include "core/matrix.h"
#include "core/string.h"
#include "core/vector.h"
#include "gl/camera.h"
#include "gl/matrix_builders.h"

namespace Nelo {

// The view's manipulator mode and camera. mode: the axis arrows are drawn and
// picked, a free drag moves; previous_mode: the rings are drawn, a free drag
// turns. The mode key copies mode into previous_mode, then inverts mode.
class ManipulatorState {
public:
    ManipulatorState() = default;
    ManipulatorState(const ManipulatorState&) = default;
    ManipulatorState& operator=(const ManipulatorState&) = default;
    virtual ~ManipulatorState() = default;

    bool mode = true;
    bool previous_mode = false;
    // The view's camera; its height in pixels sizes the handles.
    Camera camera;
};

// The nearest of the candidates offered for one window point: a candidate is
// taken when its window image lies strictly nearer than limit, which then
// shrinks to that distance, so of equally near candidates the first stays.
template <typename T>
class Picker {
public:
    // The point in window pixels (y up) and the world-to-window matrix
    // (Camera::WorldToScreen).
    Picker(float x_, float y_, const Matrix& matrix_, float limit_) : x(x_), y(y_), matrix(matrix_), limit(limit_) {}
    Picker(const Picker&) = default;
    Picker& operator=(const Picker&) = default;
    virtual ~Picker() = default;

    // The window distance of the world point from the picker's point. A
    // point at or behind the eye (w <= 0) projects through the eye onto the
    // window where nothing of it is drawn: it lies infinitely far.
    float Distance(const Vector3<float>& world_point) const {
        const float eye_w = world_point.x * matrix[0][3] + world_point.y * matrix[1][3] +
                            world_point.z * matrix[2][3] + matrix[3][3];
        if (!(eye_w > 0)) return std::numeric_limits<float>::infinity();
        const Vector3<float> w = TransformPoint(world_point, matrix);
        const float dx = w.x - x, dy = w.y - y;
        return std::sqrt(dx * dx + dy * dy);
    }
    // Takes the candidate when its world point is nearer than limit; true then.
    bool Offer(const Vector3<float>& world_point, const T& candidate) {
        const float distance = Distance(world_point);
        if (!(distance < limit)) return false;
        limit = distance;
        found = true;
        best = candidate;
        return true;
    }

    float x, y;
    Matrix matrix;
    float limit;
    bool found = false;
    T best{};
};

class Manipulator;
using ManipulatorPicker = Picker<std::pair<Manipulator*, int>>;

// The interface through which a view's list drives its manipulators; every
// operation does nothing here.
class Manipulator : public QObject {
    Q_OBJECT

public:
    // Handles: none (idle), the centre (a free drag), and the three axis arrows.
    static constexpr int NO_HANDLE = -10;
    static constexpr int CENTRE_HANDLE = -1;
    static constexpr int X_HANDLE = 1;
    static constexpr int Y_HANDLE = 2;
    static constexpr int Z_HANDLE = 3;

    // Without parent and object name.
    explicit Manipulator(const String& name);
    ~Manipulator() override;

    const String& Name() const { return name_; }

    // Offers the handles to the picker as (this, handle).
    virtual void Pick(const ManipulatorState& state, ManipulatorPicker& picker);
    // Draws the handles into the current GL context on top of the current
    // modelview matrix, which it leaves as it found it.
    virtual void Draw(const ManipulatorState& state);
    // A drag of the handle begins, goes on, ends at the window point (x, y).
    virtual void Press(const ManipulatorState& state, int handle, float x, float y);
    virtual void Drag(const ManipulatorState& state, int handle, float x, float y);
    virtual void Release(const ManipulatorState& state, int handle, float x, float y);

protected:
    String name_;
};

// Edits a matrix that lives in a pivot frame: its translation is the
// position, drawn at the pivot's image. Arrows along the pivot's axes move it
// (along an axis, or in the screen plane from the centre); rings turn it with
// a trackball. Every change leaves through Changed with the name.
class MatrixManipulator : public Manipulator {
    Q_OBJECT

public:
    // Connects Changed to the receiver's member (Qt's slot or signal text,
    // "1ChangeMatrix(const String &,const Matrix &)"); a connection that Qt
    // refuses raises an error naming the signal and the member.
    MatrixManipulator(const String& name, const Matrix& matrix, const QObject* receiver, const char* slot);
    MatrixManipulator(const String& name, const Matrix& matrix, const Matrix& pivot, const QObject* receiver,
                      const char* slot);
    ~MatrixManipulator() override;

    void Pick(const ManipulatorState& state, ManipulatorPicker& picker) override;
    void Draw(const ManipulatorState& state) override;
    void Press(const ManipulatorState& state, int handle, float x, float y) override;
    void Drag(const ManipulatorState& state, int handle, float x, float y) override;
    void Release(const ManipulatorState& state, int handle, float x, float y) override;

    // The arrow length, in the pivot's units, that spans a fixed number of
    // window pixels at the centre: 0.1 of the camera's height, at most 80.
    static float HandleSize(const Camera& camera, const Vector3<float>& centre);

    // The size of the last Draw (1 before the first).
    float Size() const { return size_; }
    const Matrix& Value() const { return matrix_; }
    const Matrix& Pivot() const { return pivot_; }
    int ActiveHandle() const { return active_; }

Q_SIGNALS:
    // String and Matrix, as the member texts that connect to it spell them.
    void Changed(const String& name, const Matrix& matrix);

private:
    void DrawArrows() const;
    void DrawRings(const Camera& camera, const Vector3<float>& centre) const;
    void DragInScreenPlane(const Camera& camera, const Vector2<float>& point);
    void DragTrackball(const Camera& camera, const Vector2<float>& point);
    void DragAlongAxis(const Camera& camera, int handle, const Vector2<float>& point);

    float size_ = 1;
    Matrix pivot_;
    Matrix matrix_;
    Matrix start_;
    Vector2<float> press_point_;
    Vector2<float> previous_point_;
    Vector2<float> grab_offset_;
    int active_ = NO_HANDLE;
};

}  // namespace Nelo
