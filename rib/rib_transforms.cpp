// The current transform of RibProcessor: transform requests, motion samples,
// the transform stack and the camera transform taken at WorldBegin.

#include <cmath>

#include "rib/rib_processor.h"

namespace Nelo {

Matrix RotationMatrix(const Vector3<float>& axis, float angle) {
    Vector3<float> unit = Normalised(axis);
    float x = unit.x, y = unit.y, z = unit.z;
    float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    Matrix rotation = IDENTITY_MATRIX;
    rotation[0][0] = c + t * x * x;
    rotation[0][1] = t * x * y + s * z;
    rotation[0][2] = t * x * z - s * y;
    rotation[1][0] = t * x * y - s * z;
    rotation[1][1] = c + t * y * y;
    rotation[1][2] = t * y * z + s * x;
    rotation[2][0] = t * x * z + s * y;
    rotation[2][1] = t * y * z - s * x;
    rotation[2][2] = c + t * z * z;
    return rotation;
}

Matrix* RibProcessor::MotionSample() {
    if (motion_sample_ < 2) return &transform_.samples[static_cast<std::size_t>(motion_sample_++)];
    if (motion_sample_ == 2) {
        motion_sample_ = 3;  // warn once per block
        Warning("Motion block with more than two transform requests: the extra ones are ignored");
    }
    return nullptr;
}

void RibProcessor::Identity() { Transform(IDENTITY_MATRIX); }

void RibProcessor::Transform(const Matrix& matrix) {
    if (!in_motion_) {
        transform_.samples = {matrix, matrix};
    } else if (Matrix* sample = MotionSample()) {
        *sample = matrix;
    }
}

// The new matrix goes on the left: it acts on points before the earlier ones.
void RibProcessor::ConcatTransform(const Matrix& matrix) {
    if (!in_motion_) {
        for (Matrix& sample : transform_.samples) sample = matrix * sample;
    } else if (Matrix* sample = MotionSample()) {
        *sample = matrix * *sample;
    }
}

void RibProcessor::Translate(float dx, float dy, float dz) { ConcatTransform(TranslationMatrix(dx, dy, dz)); }

void RibProcessor::Rotate(float angle, float dx, float dy, float dz) {
    float radians = static_cast<float>(angle * 0.017453292519943295);
    ConcatTransform(RotationMatrix(Vector3<float>(dx, dy, dz), radians));
}

void RibProcessor::Scale(float sx, float sy, float sz) { ConcatTransform(ScaleMatrix(sx, sy, sz)); }

// The state holds no projection matrix and no named coordinate systems.
void RibProcessor::Perspective(float) {}
void RibProcessor::Skew(float, float, float, float, float, float, float) {}
void RibProcessor::CoordinateSystem(const String&) {}
void RibProcessor::ScopedCoordinateSystem(const String&) {}
void RibProcessor::CoordSysTransform(const String&) {}

void RibProcessor::TransformBegin() { transform_stack_.push_back(transform_); }

void RibProcessor::TransformEnd() {
    if (transform_stack_.empty()) Error("TransformEnd found with empty transform stack");
    transform_ = transform_stack_.back();
    transform_stack_.pop_back();
}

void RibProcessor::WorldBegin() {
    options_.camera_transform = transform_;
    transform_ = TransformPair();
}

// Motion blocks do not nest: the outer block goes on counting its samples.
void RibProcessor::MotionBegin(float, float) {
    if (in_motion_) {
        Warning("MotionBegin inside a motion block: ignored");
        return;
    }
    in_motion_ = true;
    motion_sample_ = 0;
}

// A block without transform requests blurs deformation only and leaves the
// transform alone; a block with one cannot say where the motion goes.
void RibProcessor::MotionEnd() {
    if (in_motion_ && motion_sample_ == 1) Error("Motion block with only one transform request");
    in_motion_ = false;
    motion_sample_ = 0;
}

void RibProcessor::EndOfInput() {
    if (in_motion_) Warning("End of input inside a motion block");
}

}  // namespace Nelo
