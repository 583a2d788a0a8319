#pragma once
// Human-readable output: word-wrapped, indented paragraphs and simple tables,
// with in-band mode marks that become the terminal's bold, underline,
// standout and colour codes on a terminal and vanish elsewhere.

#include <ostream>

#include "core/owned.h"
#include "core/string.h"

namespace Nelo {

class PrettyPrinter {
public:
    enum Alignment { LEFT = 0, RIGHT = 1, CENTRE = 2, DECIMAL = 3 };

    // One table column: its alignment and the widths its cells need.
    class Column {
    public:
        // The last of the letters l, r, c, d in the layout decides
        // the alignment; none gives left.
        Column(PrettyPrinter* printer, const String& layout);
        void Measure(const String& cell);
        // The blanks before and after the cell in this column.
        void Padding(const String& cell, int& before, int& after) const;

        int Alignment() const { return alignment_; }
        int Width() const { return width_; }
        int FractionWidth() const { return fraction_width_; }

    private:
        friend class PrettyPrinter;
        [[maybe_unused]] PrettyPrinter* printer_;
        int alignment_ = LEFT;
        int width_ = 0;
        int fraction_width_ = 0;  // decimal alignment: the part from the point on
    };

    // Terminal codes are used only when the stream is standard output, standard
    // error or the global error log and that descriptor is a terminal whose
    // "TERM" entry the terminal database knows. Otherwise 60 columns, no codes.
    explicit PrettyPrinter(std::ostream& stream);
    PrettyPrinter(const PrettyPrinter&) = delete;
    PrettyPrinter& operator=(const PrettyPrinter&) = delete;
    ~PrettyPrinter();

    // The three-byte mark of a mode text: "+" adds and "-" removes what
    // follows (otherwise the mark replaces the whole state), a first digit
    // 0-7 names the foreground and a second the background colour, "b" bold,
    // "s" standout, "u" underline. The empty text turns everything off.
    static String Mode(const String& mode);
    // Bytes less three for every mark.
    static int VisibleLength(const String& text);

    // Writes the text, turning its marks into terminal codes.
    void Write(const String& text);
    // Wraps paragraphs to the width: lines indented by indent (the first of
    // each paragraph by first_indent, -1 for indent), margin columns kept
    // free on the right, blank_lines extra line ends per line feed in the
    // text (a carriage return breaks a line within a paragraph), and a label
    // of more than one byte before the first line.
    void WriteWrapped(const String& text, int indent, int first_indent = -1, int margin = 0, int blank_lines = 1,
                      const String& label = "");
    // Tabs for every full stop of 8 passed, then blanks.
    void Indent(int from, int to);
    void Indent(int to) { Indent(0, to); }

    void ApplyAttributes();
    void ReapplyAttributes();
    void EndAttributes();

    // Tables: comma-separated column layouts; rows are written by
    // EndTable, the prefix before the first one.
    void BeginTable(const String& layouts, int indent, int gap, const String& prefix);
    void AddRow(const Strings& cells);
    // The line split at every tab, empty cells kept.
    void AddRowText(const String& line);
    void EndTable();

    int Width() const { return width_; }
    bool UsesTerminal() const { return terminal_; }

private:
    void SetUpTerminal();
    void ApplyMark(unsigned char attributes, unsigned char colours);
    void WriteCodes();
    void WriteRaw(const char* text, std::size_t length);

    int width_ = 60;
    bool terminal_ = false;
    String reset_code_, bold_code_, underline_code_, standout_code_;
    String foreground_codes_[8], background_codes_[8];
    bool bold_ = false, underline_ = false, standout_ = false;
    int foreground_ = -1, background_ = -1;
    bool reapply_pending_ = false;
    int tab_width_ = 8;
    std::ostream& stream_;
    OwnedVector<Column> columns_;
    OwnedVector<Strings> rows_;
    int gap_ = 0;
    int indent_ = 0;
    String prefix_;
};

}  // namespace Nelo
