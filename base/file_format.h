#pragma once
// File formats chosen by a "format" option or by the file's extension. A path
// may carry a range after ":" and options in the structured text form after "#".

#include <array>
#include <concepts>
#include <cstddef>

#include "base/resources.h"
#include "core/string.h"

namespace Nelo {

class InputStream;
class OutputStream;

class FileFormat {
public:
    FileFormat();
    FileFormat(const FileFormat&) = delete;
    FileFormat& operator=(const FileFormat&) = delete;
    virtual ~FileFormat();

    // 50 when the "format" option equals one of the names exactly, else 0.
    // Larger is better; 0 means the format cannot do the job.
    virtual int ReadScore(const String& path, const Resources& options) const;
    virtual int WriteScore(const String& path, const Resources& options) const;
    // object is whatever the format and its caller agree on (an image, a
    // movie). With a stream the format uses it instead of opening path.
    // The base raises "Unimplemented".
    virtual void Read(const String& path, void* object, const Resources& options, InputStream* stream);
    virtual void Write(const String& path, void* object, const Resources& options, OutputStream* stream);

    // Registers a name the format is known by (an extension) with its description.
    void AddName(const String& name, const String& description);
    const Strings& Names() const { return names_; }
    const Strings& Descriptions() const { return descriptions_; }

private:
    int NameScore(const Resources& options) const;

    Strings names_;
    Strings descriptions_;
};

// The formats of one family, in order of preference. The list does not own them.
class FileFormatList {
public:
    static constexpr std::size_t MAX_FORMATS = 15;

    // Null pointers are left out.
    template <typename... Formats>
        requires(sizeof...(Formats) <= MAX_FORMATS && (std::convertible_to<Formats, FileFormat*> && ...))
    explicit FileFormatList(Formats... formats) {
        (Append(formats), ...);
    }

    // options may be null. Raise "Unsupported file format (" + path + ")"
    // when no format scores above 0.
    void Read(const String& path, void* object, const Resources* options, InputStream* stream) const;
    void Write(const String& path, void* object, const Resources* options, OutputStream* stream) const;

    std::size_t Number() const { return number_; }
    FileFormat* operator[](std::size_t index) const { return formats_[index]; }

private:
    void Append(FileFormat* format) {
        if (format) formats_[number_++] = format;
    }
    // The format with the best score, the earlier one among equals.
    FileFormat& Choose(const String& path, const String& name, const Resources& options, bool reading) const;

    std::array<FileFormat*, MAX_FORMATS> formats_{};
    std::size_t number_ = 0;
};

}  // namespace Nelo
