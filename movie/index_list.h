#pragma once
// Frame index lists: comma-separated ranges such as "0-", "10-20" or
// "0-100x5,200" naming a sequence of integer indices in the order written.

#include <vector>

#include "core/string.h"

namespace Nelo {

// An int that may be absent.
struct OptionalInt {
    int value = 0;
    bool present = false;

    // Blank text gives an absent value; anything else is read as strtol
    // reads it (no digits give 0), held to the range of an int.
    void Parse(const String& text);
    String Text() const;
};

// The indices in, in + step, ... up to out, exclusive. Without an out point
// the range never ends; without an in point it cannot be counted or indexed.
class FrameRange {
public:
    FrameRange() = default;
    FrameRange(int in, int out, int step);
    // The single index n.
    explicit FrameRange(int index);
    explicit FrameRange(const String& text);

    // "a", "a-b", "a-", "-b", each optionally followed by "x" and a step. A
    // step of 0 is warned about and replaced by 1.
    void Parse(const String& text);
    // INT_MAX for an endless range; raises without an in point.
    int Count() const;
    int Index(int n) const;
    String Text() const;

    const OptionalInt& In() const { return in_; }
    const OptionalInt& Out() const { return out_; }
    int Step() const { return step_; }
    void SetIn(int value) { in_ = {value, true}; }
    void SetOut(int value) { out_ = {value, true}; }

private:
    void RequireIn() const;

    OptionalInt in_;
    OptionalInt out_;
    int step_ = 1;
};

// The ranges in the order of their text; nothing is sorted or merged.
class IndexList {
public:
    IndexList() = default;
    explicit IndexList(const String& text);
    explicit IndexList(const std::vector<int>& indices);
    IndexList& operator=(const String& text);

    void Parse(const String& text);
    // INT_MAX when a range is endless; sums that pass INT_MAX stay there.
    int Count() const;
    int Index(int n) const;
    String Text() const;
    // Raises for an endless list.
    std::vector<int> Indices() const;
    // The shortest ranges of runs with a constant rising step, in the given order.
    void FromIndices(const std::vector<int>& indices);

    bool AllHaveOutPoint() const;
    bool AllHaveInPoint() const;
    bool AllBounded() const;
    void SetMissingOutPoints(int value);
    void SetMissingInPoints(int value);

    const std::vector<FrameRange>& Ranges() const { return ranges_; }

private:
    std::vector<FrameRange> ranges_;
};

}  // namespace Nelo
