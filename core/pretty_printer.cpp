/*
 * Writes text to a stream with inline style marks, word wrapping and aligned tables. Mode encodes
 * a style change as a three-byte mark that can sit inside any text; Write passes the text through
 * and turns each complete mark into terminal codes, which SetUpTerminal reads from the terminal
 * database only when the stream is standard output, standard error or the global error log and is
 * a terminal. VisibleLength skips marks, so wrap widths and column widths count only printed
 * characters. A table is built by BeginTable, then AddRow or AddRowText per row, and is printed
 * and emptied by EndTable.
 */
#include "core/pretty_printer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>

#include "core/errors.h"
#include "core/log.h"

// The terminal database; its header defines macros for every capability
// name, so it comes last.
#include <term.h>

namespace Nelo {

namespace {

// Each mark is this byte followed by an attribute byte and a colour byte. ALWAYS is set in both,
// so neither byte is ever zero; the foreground sits in the colour byte's low three bits and the
// background in the next three.
constexpr char MARK = 0x7F;
constexpr unsigned char ALWAYS = 0x80, RELATIVE = 0x40, ADD = 0x20, UNDERLINE = 0x10, BOLD = 0x08,
                        STANDOUT = 0x04, FOREGROUND = 0x02, BACKGROUND = 0x01;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// The position after the mark at position: three bytes on, or the end of a
// text that is cut inside the mark.
std::size_t AfterMark(const String& text, std::size_t position) { return std::min(position + 3, text.size()); }

// tputs hands the expanded code to a plain function; this is where it goes.
String* expanded_code = nullptr;
// Called by tputs once per output character; valid only while Expand has pointed expanded_code at
// its result.
int CollectCodeCharacter(int c) {
    expanded_code->push_back(char(c));
    return c;
}

// A capability string with its padding ("$<2>") handled by the terminal
// library: the code alone at the speeds where no padding is due.
String Expand(const char* code) {
    String result;
    if (!code) return result;
    expanded_code = &result;
    tputs(code, 1, CollectCodeCharacter);
    expanded_code = nullptr;
    return result;
}

// The string capability, or null when the terminal lacks it.
const char* StringCapability(const char* name) {
    const char* value = tigetstr(name);
    // tigetstr gives (char*)-1 for a name that is not a string capability and null for one the
    // terminal lacks; both come out as null.
    return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

}  // namespace

PrettyPrinter::Column::Column(PrettyPrinter* printer, const String& layout) : printer_(printer) {
    // The last of l, r, c or d in the layout wins; other characters are ignored, and without any
    // the alignment keeps its default.
    for (char c : layout) {
        if (c == 'l') alignment_ = LEFT;
        if (c == 'r') alignment_ = RIGHT;
        if (c == 'c') alignment_ = CENTRE;
        if (c == 'd') alignment_ = DECIMAL;
    }
}

void PrettyPrinter::Column::Measure(const String& cell) {
    if (alignment_ != DECIMAL) {
        width_ = std::max(width_, VisibleLength(cell));
        return;
    }
    // find gives npos when there is no point, so the whole cell counts as the integer part. "12.5"
    // and "3.25" give width 2 and fraction width 3, the point counted in the fraction.
    const std::size_t point = std::min(cell.find('.'), cell.size());
    width_ = std::max(width_, VisibleLength(cell.substr(0, point)));
    fraction_width_ = std::max(fraction_width_, VisibleLength(cell.substr(point)));
}

void PrettyPrinter::Column::Padding(const String& cell, int& before, int& after) const {
    const int length = VisibleLength(cell);
    switch (alignment_) {
        case RIGHT:
            before = width_ - length;
            after = 0;
            break;
        case CENTRE:
            // An odd remainder goes after the cell: width 5 and "ab" give 1 before and 2 after.
            before = (width_ - length) / 2;
            after = width_ - length - before;
            break;
        case DECIMAL: {
            const std::size_t point = std::min(cell.find('.'), cell.size());
            // With width 2 and fraction width 3, "3.25" gets 1 before and 0 after and "12.5" gets
            // 0 before and 1 after, so the points line up.
            before = width_ - VisibleLength(cell.substr(0, point));
            after = fraction_width_ - VisibleLength(cell.substr(point));
            break;
        }
        default:
            before = 0;
            after = width_ - length;
            break;
    }
}

PrettyPrinter::PrettyPrinter(std::ostream& stream) : stream_(stream) { SetUpTerminal(); }

PrettyPrinter::~PrettyPrinter() = default;

void PrettyPrinter::SetUpTerminal() {
    int descriptor = -1;
    // Only standard output, standard error and the global error log are matched to a descriptor;
    // any other stream returns before terminal_ or any code is set.
    if (&stream_ == &std::cout) descriptor = 1;
    if (&stream_ == &std::cerr || &stream_ == static_cast<std::ostream*>(&GlobalErrorLog())) descriptor = 2;
    if (descriptor < 0 || !isatty(descriptor)) return;
    const char* name = std::getenv("TERM");
    int found = 0;
    if (!name || setupterm(name, descriptor, &found) != 0 || found != 1) return;

    // The entry read for this printer is released once its codes are copied.
    terminal_ = true;
    const int column_count = tigetnum("cols");  // the window's width when the terminal tells it
    // tigetnum gives a negative value when cols is missing, so fewer than 2 falls back to 60;
    // otherwise one column is kept free, as 80 becomes 79.
    width_ = column_count >= 2 ? column_count - 1 : 60;
    reset_code_ = Expand(StringCapability("sgr0"));
    bold_code_ = Expand(StringCapability("bold"));
    underline_code_ = Expand(StringCapability("smul"));
    standout_code_ = Expand(StringCapability("smso"));

    const char* foreground_template = StringCapability("setaf");
    const char* background_template = StringCapability("setab");
    // Colour codes are read only with at least 8 colours and both templates present.
    if (tigetnum("colors") > 7 && foreground_template && background_template) {
        for (int i = 0; i < 8; ++i) {
            // tiparm returns a static buffer: expand each code before the next.
            foreground_codes_[i] = Expand(tiparm(foreground_template, i));
            background_codes_[i] = Expand(tiparm(background_template, i));
        }
    }
    del_curterm(cur_term);
}

String PrettyPrinter::Mode(const String& mode) {
    // Without '+' or '-' the mark is absolute and sets every attribute and colour, so "b" turns
    // bold on and underline, standout and both colours off. The first digit names the foreground,
    // the second the background.
    unsigned char attributes = ALWAYS, colours = ALWAYS;
    int digits = 0;
    for (char c : mode) {
        if (c == '+') {
            // '+' makes the mark add what it names and '-' remove it: "+u" turns underline on and
            // leaves the rest, "-4" clears the foreground whatever colour it has.
            attributes |= RELATIVE | ADD;
        } else if (c == '-') {
            attributes |= RELATIVE;
        } else if (c >= '0' && c <= '7') {
            if (digits == 2) Error("%s", ("Too many colours in PrettyPrinter mode (" + mode + ")").c_str());
            if (digits == 0) {
                attributes |= FOREGROUND;
                colours |= c - '0';
            } else {
                attributes |= BACKGROUND;
                colours |= (c - '0') << 3;
            }
            ++digits;
        } else if (c == 'b') {
            attributes |= BOLD;
        } else if (c == 's') {
            attributes |= STANDOUT;
        } else if (c == 'u') {
            attributes |= UNDERLINE;
        } else {
            Error("%s", ("Unknown character in PrettyPrinter mode (" + mode + ")").c_str());
        }
    }
    return String{MARK, char(attributes), char(colours)};
}

int PrettyPrinter::VisibleLength(const String& text) {
    int length = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == MARK) {
            // Each mark is 3 bytes of no width; one cut short at the end counts as nothing.
            i = AfterMark(text, i);
        } else {
            ++length;
            ++i;
        }
    }
    return length;
}

void PrettyPrinter::WriteRaw(const char* text, std::size_t length) {
    if (length) stream_.write(text, std::streamsize(length));
}

void PrettyPrinter::Write(const String& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t mark = std::min(text.find(MARK, start), text.size());
        WriteRaw(text.data() + start, mark - start);
        // A mark with fewer than its two bytes left is not applied.
        if (mark + 3 <= text.size()) ApplyMark(text[mark + 1], text[mark + 2]);
        start = AfterMark(text, mark);  // a mark cut off at the end is dropped
    }
}

void PrettyPrinter::ApplyMark(unsigned char attributes, unsigned char colours) {
    const bool relative = attributes & RELATIVE, add = attributes & ADD;
    auto change = [&](bool& state, unsigned char bit) {
        const bool named = attributes & bit;
        if (!relative)
            state = named;
        else if (add)
            state = state || named;
        else
            state = state && !named;
    };
    change(bold_, BOLD);
    change(underline_, UNDERLINE);
    change(standout_, STANDOUT);

    auto change_colour = [&](int& state, unsigned char bit, int colour) {
        const bool named = attributes & bit;
        // A relative mark that names no colour leaves that colour as it is; -1 stands for none.
        if (!relative)
            state = named ? colour : -1;
        else if (named)
            state = add ? colour : -1;
    };
    change_colour(foreground_, FOREGROUND, colours & 7);
    change_colour(background_, BACKGROUND, (colours >> 3) & 7);
    // The whole state is rewritten, not just the change: a reset followed by the codes of
    // everything still on.
    ApplyAttributes();
}

void PrettyPrinter::WriteCodes() {
    if (bold_) Write(bold_code_);
    if (underline_) Write(underline_code_);
    if (standout_) Write(standout_code_);
    if (foreground_ >= 0) Write(foreground_codes_[foreground_]);
    if (background_ >= 0) Write(background_codes_[background_]);
}

void PrettyPrinter::ApplyAttributes() {
    Write(reset_code_);
    WriteCodes();
}

void PrettyPrinter::ReapplyAttributes() {
    if (!reapply_pending_) return;
    ApplyAttributes();
    reapply_pending_ = false;
}

void PrettyPrinter::EndAttributes() {
    // Only these change how the blank rest of a line looks.
    if (underline_ || standout_ || background_ >= 0) {
        Write(reset_code_);
        // The next line's ReapplyAttributes restores the state after its indentation is written,
        // so the indent blanks are drawn plain.
        reapply_pending_ = true;
    }
}

void PrettyPrinter::Indent(int from, int to) {
    from = std::max(from, 0);
    to = std::max(to, 0);
    // Tabs are used only when the target passes a tab stop beyond from's: with a tab width of 8,
    // from 3 to 19 writes two tabs to column 16 and then 3 spaces, from 3 to 6 writes 3 spaces,
    // and a target at or before from writes nothing.
    if (to / tab_width_ > from / tab_width_) {
        for (int i = from / tab_width_; i < to / tab_width_; ++i) stream_ << '\t';
        for (int i = tab_width_ * (to / tab_width_); i < to; ++i) stream_ << ' ';
    } else {
        for (int i = from; i < to; ++i) stream_ << ' ';
    }
}

void PrettyPrinter::WriteWrapped(const String& text, int indent, int first_indent, int margin, int blank_lines,
                                 const String& label) {
    // -1 gives the first line the same indent as the rest.
    if (first_indent == -1) first_indent = indent;
    const std::size_t size = text.size();
    std::size_t p = 0;
    bool first_of_call = true, first_of_paragraph = true;
    // A reset left pending by an earlier call is not reapplied on this call's first line.
    reapply_pending_ = false;
    for (;;) {
        if (p < size && IsLineEnd(text[p])) {
            // A line feed ends the paragraph; a carriage return only the line.
            if (text[p] == '\n') {
                // Each line already ended with its own newline; these are the blank lines added
                // between paragraphs, so 0 leaves paragraphs adjacent.
                for (int i = 0; i < blank_lines; ++i) Write("\n");
                first_of_paragraph = true;
            }
            ++p;
            continue;
        }
        if (p >= size && !first_of_call) return;
        std::size_t start = p;
        while (start < size && IsBlank(text[start])) ++start;
        const bool only_blanks = start == size;
        if (only_blanks) {
            if (!first_of_call) return;
            start = 0;  // an empty or blank text still makes one line
        } else if (start > p && IsLineEnd(text[start])) {
            // Blanks before a line end are dropped with it, not made a line.
            p = start;
            continue;
        }

        const int line_indent = first_of_paragraph ? first_indent : indent;
        // available may be zero or negative, in which case each word goes on a line of its own.
        const int available = width_ - margin - line_indent;
        // Find the line's end: the start of the blank run where it breaks.
        std::size_t end = size, i = start;
        std::size_t break_at = String::npos;
        bool after_blank = false;
        int count = 0;
        while (i < size) {
            const char c = text[i];
            if (c == MARK) {
                i = AfterMark(text, i);
                continue;
            }
            // Marks are invisible: a blank or line end after nothing but
            // marks starts the line.
            const bool blank = IsBlank(c) || IsLineEnd(c);
            // Only the first blank of a run can be the break, so the rest of the run is left for
            // the next line's start to skip.
            if (blank && (!after_blank || count == 0)) break_at = i;
            // The check comes before the character is counted: with available 11, "hello world
            // again" breaks after "world" at 11 characters, with 10 after "hello". A word with no
            // earlier blank runs on past available.
            if (break_at != String::npos && count >= available) {
                end = break_at;
                break;
            }
            if (IsLineEnd(c)) {
                // The line stops at the line end, without the blanks just before it.
                end = break_at;
                break;
            }
            after_blank = blank;
            ++count;
            ++i;
        }

        // A label of at least two characters takes the place of the first line's indent and is
        // followed by at least one blank, even when longer than the indent.
        if (first_of_call && label.size() > 1) {
            Write(label);
            const int label_length = VisibleLength(label);
            Indent(label_length, std::max(label_length + 1, line_indent));
        } else {
            Indent(line_indent);
        }
        ReapplyAttributes();
        Write(text.substr(start, end - start));
        EndAttributes();
        Write("\n");
        first_of_call = first_of_paragraph = false;
        // The line ends of a blank text were taken before its one line.
        if (end >= size || only_blanks) return;
        // The next pass restarts at the break's blank run and skips it.
        p = end;
    }
}

void PrettyPrinter::BeginTable(const String& layouts, int indent, int gap, const String& prefix) {
    // Columns and rows of any earlier unprinted table are deleted.
    columns_.Clear();
    rows_.Clear();
    indent_ = indent;
    gap_ = gap;
    prefix_ = prefix;
    for (const String* layout : Split(layouts, ",", false, true))
        columns_.Append(new Column(this, *layout));
    if (columns_.Empty()) columns_.Append(new Column(this, ""));  // the empty layout
}

void PrettyPrinter::AddRow(const Strings& cells) {
    auto row = std::make_unique<Strings>();
    for (std::size_t i = 0; i < cells.Number(); ++i) {
        if (i >= columns_.Number()) {
            // A cell beyond the known columns adds a column with the last column's alignment.
            auto column = std::make_unique<Column>(this, "");
            if (!columns_.Empty()) column->alignment_ = columns_.Last()->alignment_;
            // The unique_ptr keeps ownership until Append has the pointer, so the column is
            // deleted if making room throws.
            columns_.Append(column.get());
            column.release();
        }
        columns_[i]->Measure(*cells[i]);
        // Rows keep copies of the cells; a row may have fewer cells than there are columns.
        row->AppendCopy(*cells[i]);
    }
    rows_.Append(row.get());
    row.release();
}

void PrettyPrinter::AddRowText(const String& line) { AddRow(Split(line, "\t", false, true)); }

void PrettyPrinter::EndTable() {
    reapply_pending_ = false;
    bool first_row = true;
    for (const Strings* row : rows_) {
        // target is where the next cell starts and position where the output now stands; Indent
        // fills the gap between them.
        int target = indent_, position = 0;
        if (first_row) {
            // The prefix is written only before the first row, and its length counts as output
            // already on that line.
            Write(prefix_);
            position = VisibleLength(prefix_);
            first_row = false;
        }
        for (std::size_t i = 0; i < row->Number(); ++i) {
            const String& cell = *(*row)[i];
            int before = 0, after = 0;
            columns_[i]->Padding(cell, before, after);
            target += before;
            Indent(position, target);
            ReapplyAttributes();
            Write(cell);
            EndAttributes();
            position = target + VisibleLength(cell);
            // With indent 2, gap 2, a right column of width 3 and a left one of width 5, "7"
            // starts at 4 and ends at 5, so "ab" starts at 7; the padding after a row's last cell
            // is never written.
            target = position + after + gap_;
        }
        Write("\n");
    }
    // A later AddRow without BeginTable starts from no columns but keeps this table's indent, gap
    // and prefix.
    columns_.Clear();
    rows_.Clear();
}

}  // namespace Nelo
