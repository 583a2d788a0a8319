/*
 * Declares the fixed-layout header atoms of a movie file as plain data classes whose member
 * defaults are the values a new movie is written with. Each class passes its four-character type
 * to Reflective and lists its members in a static Fields tuple. The Reflective base walks that
 * tuple to write, read and print the body, so the tuple order, not the member declaration order,
 * fixes the bytes. The movie and track headers also inherit DisplayMatrix and splice its
 * MatrixFields into their own list where the matrix sits in the file.
 */
#pragma once
// The fixed-layout headers of a movie file: movie, track and media headers,
// the handler reference and the video and sound media information headers.
// Each body is exactly its field list, declared once in file order; writing,
// reading and printing walk that list (reflective.h).

#include <tuple>

#include "movie/quicktime/atom.h"
#include "movie/quicktime/field_types.h"
#include "movie/quicktime/reflective.h"

namespace Nelo {

namespace QuickTime {

// The display matrix of the movie and track headers, by rows; the third
// column is 2.30 fixed point. The identity by default.
struct DisplayMatrix {
    // 0x10000 is 1.0 in 16.16 fixed point and 0x40000000 is 1.0 in 2.30, so matrix_0, matrix_4 and
    // matrix_8 form the identity's diagonal while the other six default to 0.
    FixedPoint1616 matrix_0{0x10000};
    FixedPoint1616 matrix_1;
    FixedPoint230 matrix_2;
    FixedPoint1616 matrix_3;
    FixedPoint1616 matrix_4{0x10000};
    FixedPoint230 matrix_5;
    FixedPoint1616 matrix_6;
    FixedPoint1616 matrix_7;
    FixedPoint230 matrix_8{0x40000000};

    // Nine four-byte fields make 36 bytes; the header classes splice this tuple into their Fields,
    // since the members of a base class cannot be declared between their own.
    static auto MatrixFields() {
        using M = DisplayMatrix;
        return std::tuple(Field{"matrix_0", &M::matrix_0}, Field{"matrix_1", &M::matrix_1},
                          Field{"matrix_2", &M::matrix_2}, Field{"matrix_3", &M::matrix_3},
                          Field{"matrix_4", &M::matrix_4}, Field{"matrix_5", &M::matrix_5},
                          Field{"matrix_6", &M::matrix_6}, Field{"matrix_7", &M::matrix_7},
                          Field{"matrix_8", &M::matrix_8});
    }
};

}  // namespace QuickTime

// "mvhd", 100 body bytes.
class QuickTimeMovieHeaderAtom : public Reflective<QuickTimeMovieHeaderAtom, QuickTime::PropertyAtom>,
                                 public QuickTime::DisplayMatrix {
public:
    // The type code given here is the one the atom is found and written under.
    QuickTimeMovieHeaderAtom() : Reflective("mvhd") {}

    QuickTime::Int8 version;
    QuickTime::Int24 flags;
    unsigned int creation = 0;
    unsigned int modification = 0;
    // 600 units per second matches the movie code's time scale; AddSample rescales each track's
    // duration into this scale, rounding up, and raises duration to the longest track's.
    int time_scale = 600;
    int duration = 0;
    // A rate of 1.0, and 0x0100 is 1.0 in 8.8 fixed point.
    QuickTime::FixedPoint1616 preferred_rate{0x10000};
    QuickTime::FixedPoint88 preferred_volume{0x0100};
    // The ten reserved bytes, split 4 + 4 + 2.
    int reserved_0a = 0;
    int reserved_0b = 0;
    short reserved_0c = 0;
    int preview_time = 0;
    int preview_duration = 0;
    int poster_time = 0;
    int selection_time = 0;
    int selection_duration = 0;
    int current_time = 0;
    int next_track_id = 1;

    // The sizes add up to the stated 100 bytes: 36 before the matrix, 36 of matrix and 28 after
    // it. A field added, dropped or moved here changes the bytes written and read for every file.
    static auto Fields() {
        using A = QuickTimeMovieHeaderAtom;
        return std::tuple_cat(
            std::tuple(Field{"version", &A::version}, Field{"flags", &A::flags}, Field{"creation", &A::creation},
                       Field{"modification", &A::modification}, Field{"time_scale", &A::time_scale},
                       Field{"duration", &A::duration}, Field{"preferred_rate", &A::preferred_rate},
                       Field{"preferred_volume", &A::preferred_volume}, Field{"reserved_0a", &A::reserved_0a},
                       Field{"reserved_0b", &A::reserved_0b}, Field{"reserved_0c", &A::reserved_0c}),
            MatrixFields(),
            std::tuple(Field{"preview_time", &A::preview_time}, Field{"preview_duration", &A::preview_duration},
                       Field{"poster_time", &A::poster_time}, Field{"selection_time", &A::selection_time},
                       Field{"selection_duration", &A::selection_duration}, Field{"current_time", &A::current_time},
                       Field{"next_track_id", &A::next_track_id}));
    }
};

// "tkhd", 84 body bytes.
class QuickTimeTrackHeaderAtom : public Reflective<QuickTimeTrackHeaderAtom, QuickTime::PropertyAtom>,
                                 public QuickTime::DisplayMatrix {
public:
    QuickTimeTrackHeaderAtom() : Reflective("tkhd") {}

    QuickTime::Int8 version;
    // Enabled, in movie, in preview, in poster.
    QuickTime::Int24 flags{15};
    unsigned int creation = 0;
    unsigned int modification = 0;
    int id = 0;
    int reserved_0 = 0;
    // In the movie header's time scale: AddSample rescales the media duration into it, so 3
    // samples of 20 units at a media scale of 600 stay 60 here when the movie scale is 600 too.
    int duration = 0;
    int reserved_1a = 0;
    int reserved_1b = 0;
    short layer = 0;
    short alternate_group = 0;
    QuickTime::FixedPoint88 volume{0x0100};
    short reserved_2 = 0;
    // NewVideoTrack shifts the frame size into the integer half, so a width of 640 is stored as
    // 640 << 16.
    QuickTime::FixedPoint1616 width;
    QuickTime::FixedPoint1616 height;

    // 32 bytes up to reserved_1b, 8 more up to reserved_2, 36 of matrix, then 8 for width and
    // height: 84 in all.
    static auto Fields() {
        using A = QuickTimeTrackHeaderAtom;
        return std::tuple_cat(
            std::tuple(Field{"version", &A::version}, Field{"flags", &A::flags}, Field{"creation", &A::creation},
                       Field{"modification", &A::modification}, Field{"id", &A::id},
                       Field{"reserved_0", &A::reserved_0}, Field{"duration", &A::duration},
                       Field{"reserved_1a", &A::reserved_1a}, Field{"reserved_1b", &A::reserved_1b},
                       Field{"layer", &A::layer}, Field{"alternate_group", &A::alternate_group},
                       Field{"volume", &A::volume}, Field{"reserved_2", &A::reserved_2}),
            MatrixFields(), std::tuple(Field{"width", &A::width}, Field{"height", &A::height}));
    }
};

// "mdhd", 24 body bytes.
class QuickTimeMediaHeaderAtom : public Reflective<QuickTimeMediaHeaderAtom, QuickTime::PropertyAtom> {
public:
    QuickTimeMediaHeaderAtom() : Reflective("mdhd") {}

    QuickTime::Int8 version;
    QuickTime::Int24 flags;
    unsigned int creation = 0;
    unsigned int modification = 0;
    // NewVideoTrack replaces this default from the frame rate: 25 frames per second gives 600 with
    // frames of 24 units, and 29.97 gives 30000 with frames of 1001.
    int time_scale = 1000;
    // Counted in this media's own time scale; AddSample sets it to the chunk count times the first
    // time-to-sample duration, cast to 32 bits.
    int duration = 0;
    short language = 0;
    short quality = 0;

    static auto Fields() {
        using A = QuickTimeMediaHeaderAtom;
        return std::tuple(Field{"version", &A::version}, Field{"flags", &A::flags}, Field{"creation", &A::creation},
                          Field{"modification", &A::modification}, Field{"time_scale", &A::time_scale},
                          Field{"duration", &A::duration}, Field{"language", &A::language},
                          Field{"quality", &A::quality});
    }
};

// "hdlr", 24 body bytes and the counted name.
class QuickTimeHandlerReferenceAtom : public Reflective<QuickTimeHandlerReferenceAtom, QuickTime::PropertyAtom> {
public:
    QuickTimeHandlerReferenceAtom() : Reflective("hdlr") {}
    // A media handler ("mhlr", "vide") or a data handler ("dhlr", "alis").
    QuickTimeHandlerReferenceAtom(const String& component_type, const String& component_subtype)
        : Reflective("hdlr"), component_type(component_type), component_subtype(component_subtype) {}

    QuickTime::Int8 version;
    QuickTime::Int24 flags;
    // When a movie file is read, each track's media handler subtype is what its sample description
    // is specialised by, so this value matters beyond being written.
    QuickTime::FourCharacterCode component_type{"mhlr"};
    QuickTime::FourCharacterCode component_subtype{"vide"};
    QuickTime::FourCharacterCode component_manufacturer{"appl"};
    int component_flags = 0;
    int component_flags_mask = 0;
    // The only field without a fixed size, so the body is 24 bytes plus whatever this name writes.
    QuickTime::CountedString component_name{"export_movie"};

    static auto Fields() {
        using A = QuickTimeHandlerReferenceAtom;
        return std::tuple(Field{"version", &A::version}, Field{"flags", &A::flags},
                          Field{"component_type", &A::component_type},
                          Field{"component_subtype", &A::component_subtype},
                          Field{"component_manufacturer", &A::component_manufacturer},
                          Field{"component_flags", &A::component_flags},
                          Field{"component_flags_mask", &A::component_flags_mask},
                          Field{"component_name", &A::component_name});
    }
};

// "vmhd", 12 body bytes.
class QuickTimeVideoMediaInformationHeaderAtom
    : public Reflective<QuickTimeVideoMediaInformationHeaderAtom, QuickTime::PropertyAtom> {
public:
    QuickTimeVideoMediaInformationHeaderAtom() : Reflective("vmhd") {}

    QuickTime::Int8 version;
    QuickTime::Int24 flags{1};
    // Dither copy.
    unsigned short graphics_mode = 0x0040;
    // Each component is 0x8000, about half of the 16-bit range.
    unsigned short opcolour_red = 0x8000;
    unsigned short opcolour_green = 0x8000;
    unsigned short opcolour_blue = 0x8000;

    static auto Fields() {
        using A = QuickTimeVideoMediaInformationHeaderAtom;
        // Four bytes of version and flags and four two-byte fields make the 12 body bytes.
        return std::tuple(Field{"version", &A::version}, Field{"flags", &A::flags},
                          Field{"graphics_mode", &A::graphics_mode}, Field{"opcolour_red", &A::opcolour_red},
                          Field{"opcolour_green", &A::opcolour_green}, Field{"opcolour_blue", &A::opcolour_blue});
    }
};

// "smhd", 8 body bytes.
class QuickTimeSoundMediaInformationHeaderAtom
    : public Reflective<QuickTimeSoundMediaInformationHeaderAtom, QuickTime::PropertyAtom> {
public:
    QuickTimeSoundMediaInformationHeaderAtom() : Reflective("smhd") {}

    QuickTime::Int8 version;
    QuickTime::Int24 flags{1};
    unsigned short balance = 0;
    unsigned short reserved = 0;

    static auto Fields() {
        using A = QuickTimeSoundMediaInformationHeaderAtom;
        // Four bytes of version and flags plus two two-byte fields make the 8 body bytes.
        return std::tuple(Field{"version", &A::version}, Field{"flags", &A::flags}, Field{"balance", &A::balance},
                          Field{"reserved", &A::reserved});
    }
};

}  // namespace Nelo
