/*
 * Number-to-text conversion and the byte-string helpers built on String: searching for the n-th
 * occurrence from either end, padding, tab columns, case conversion, splitting and joining, and
 * quoting. Each function is independent and keeps no state. AfterText depends on FindText, and
 * Split and NewSplit depend on SplitInto. Quote with escape_controls and Unquote undo each other
 * for quotes, backslashes, tabs, carriage returns and line feeds. Every scan works on single
 * bytes, so case mapping and blank tests see only single-byte characters.
 */
#include "core/string.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Nelo {

namespace {

// Formats one value into a stack buffer of Size bytes; snprintf cuts longer output to Size-1 bytes
// and always terminates it, so each caller picks a Size that fits its format's widest result.
template <std::size_t Size, typename T>
std::string Print(const char* format, T value) {
    char buffer[Size];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

bool IsSeparator(char c) { return c == '_' || c == '-' || c == ' '; }

}  // namespace

// Twenty significant digits are more than a double needs, so the text parses back to the same
// value; 40 bytes leave room for sign, point and exponent.
String::String(double value) : std::string(Print<40>("%.20g", value)) {}
String::String(float value) : std::string(Print<20>("%g", static_cast<double>(value))) {}
String::String(int value) : std::string(Print<12>("%d", value)) {}
String::String(long value) : std::string(Print<24>("%ld", value)) {}
String::String(unsigned long value) : std::string(Print<24>("%lu", value)) {}
String::String(long long value) : std::string(Print<24>("%lld", value)) {}

String String::FromInt(int value, bool hexadecimal) {
    return hexadecimal ? String(Print<12>("%x", value)) : String(value);
}

String Format(const char* format, ...) {
    char buffer[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return String(buffer);
}

bool FindCharacter(const String& text, char character, int n, std::size_t& at, std::size_t& after) {
    std::size_t position = 0;
    // A negative n skips the loop and fails; each pass resumes one byte past the last hit, so for
    // "a,b,c", ',' and n=1 the hits are at 1 and 3, giving at=3 and after=4.
    for (int i = 0; n >= 0 && i <= n; ++i, ++position) {
        position = text.find(character, position);
        if (position == String::npos) break;
        if (i == n) {
            at = position;
            after = position + 1;
            return true;
        }
    }
    at = after = text.size();
    return false;
}

bool FindCharacterFromEnd(const String& text, char character, int n, std::size_t& after, std::size_t& at) {
    // Shrinking limit to each hit keeps the next rfind strictly to its left, so every hit is
    // counted once.
    std::size_t limit = text.size();  // search strictly left of this
    for (int i = 0; n >= 0 && i <= n && limit > 0; ++i) {
        std::size_t position = text.rfind(character, limit - 1);
        if (position == String::npos) break;
        if (i == n) {
            at = position;
            after = position + 1;
            return true;
        }
        limit = position;
    }
    at = after = 0;
    return false;
}

bool FindText(const String& text, const String& wanted, int n, std::size_t& start, std::size_t& end) {
    std::size_t position = 0;
    // Each pass resumes after the whole previous occurrence, so occurrences never overlap: in
    // "aaa", "aa" is found once at 0 and n=1 fails. An empty wanted never matches.
    for (int i = 0; n >= 0 && i <= n && !wanted.empty(); ++i) {
        position = text.find(wanted, position);
        if (position == String::npos) break;
        if (i == n) {
            start = position;
            end = position + wanted.size();
            return true;
        }
        position += wanted.size();
    }
    start = end = text.size();
    return false;
}

bool FindTextFromEnd(const String& text, const String& wanted, int n, std::size_t& end, std::size_t& start) {
    // The next occurrence must end at or before limit.
    std::size_t limit = text.size();
    for (int i = 0; n >= 0 && i <= n && !wanted.empty() && limit >= wanted.size(); ++i) {
        // Starting rfind at limit minus the length makes the match end at or before limit; for
        // "aaa" and "aa" the first hit is at 1, then limit 1 is too short and n=1 fails.
        std::size_t position = text.rfind(wanted, limit - wanted.size());
        if (position == String::npos) break;
        if (i == n) {
            start = position;
            end = position + wanted.size();
            return true;
        }
        limit = position;
    }
    start = end = 0;
    return false;
}

String AfterText(const String& text, const String& separator, int n, bool include_separator) {
    std::size_t start, end;
    if (!FindText(text, separator, n, start, end)) return String();
    // With include_separator the result begins at the separator itself, otherwise just after it.
    return String(text.substr(include_separator ? start : end));
}

bool ReplaceAll(String& text, const String& wanted, const String& replacement) {
    if (wanted.empty()) return false;
    bool replaced = false;
    std::size_t position = 0;
    while ((position = text.find(wanted, position)) != String::npos) {
        text.replace(position, wanted.size(), replacement);
        // The search resumes after the inserted replacement, so text the replacement adds is never
        // matched again and a replacement that contains wanted cannot loop forever.
        position += replacement.size();
        replaced = true;
    }
    return replaced;
}

String Repeat(const char* text, int n) {
    String result;
    for (int i = 0; i < n; ++i) result += text;
    return result;
}

String PadLeft(const String& text, int width) {
    // Width is compared as long so the size never wraps a negative int; a text already at least
    // width long comes back unchanged and is never cut.
    if (width <= static_cast<long>(text.size())) return text;
    return String(std::string(width - text.size(), ' ') + text);
}

String PadRight(const String& text, int width) {
    if (width <= static_cast<long>(text.size())) return text;
    return String(text + std::string(width - text.size(), ' '));
}

String PadCentre(const String& text, int width) {
    long missing = static_cast<long>(width) - static_cast<long>(text.size());
    if (missing < 0) missing = 0;
    long before = missing / 2;
    // An odd surplus puts the extra blank on the right: "ab" at width 5 gets one blank before and
    // two after.
    return String(std::string(before, ' ') + text + std::string(missing - before, ' '));
}

int DisplayColumn(const String& text, int n, int tab_width) {
    int column = 0;
    // Counts the first n bytes; a tab moves to the next multiple of tab_width, so "a\tb" with n=2
    // and width 4 gives 4. A tab_width of zero or less counts a tab as one column.
    for (std::size_t i = 0; n > 0 && i < text.size() && i < static_cast<std::size_t>(n); ++i) {
        if (text[i] == '\t' && tab_width > 0)
            column = (column / tab_width + 1) * tab_width;
        else
            ++column;
    }
    return column;
}

String ExpandTabs(const String& text, int tab_width) {
    String result;
    for (char c : text) {
        if (c == '\t' && tab_width > 0) {
            // Pads to the next multiple of tab_width measured from the start of the result, and
            // always adds at least one blank: "ab\tc" at width 4 gives "ab  c".
            do result += ' ';
            while (result.size() % tab_width != 0);
        } else {
            result += c;
        }
    }
    return result;
}

String ToLower(const String& text) {
    String result(text);
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values,
    // which it does not accept.
    for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

String ToUpper(const String& text) {
    String result(text);
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

String RemoveBlanks(const String& text) {
    String result;
    for (char c : text)
        if (c != ' ' && c != '\t') result += c;
    return result;
}

String Trimmed(const String& text) {
    const char* blanks = " \t\r\n";
    // A text made only of these blanks gives npos here and so returns empty.
    std::size_t first = text.find_first_not_of(blanks);
    if (first == String::npos) return String();
    return String(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

String TitleCase(const String& identifier) {
    String result;
    bool pending_space = false;
    bool upper_next = true;
    for (char c : identifier) {
        // A run of separators becomes a single blank, and only when another character follows, so
        // trailing separators vanish; leading ones give a leading blank, as "_a" gives " A".
        if (IsSeparator(c)) {
            pending_space = true;
            upper_next = true;
            continue;
        }
        if (pending_space) result += ' ';
        pending_space = false;
        auto u = static_cast<unsigned char>(c);
        result += static_cast<char>(upper_next ? std::toupper(u) : std::tolower(u));
        upper_next = false;
    }
    return result;
}

String SnakeCase(const String& label) {
    String result;
    bool pending = false;
    bool seen = false;  // a non-separator character came before
    bool previous_upper = false;
    for (char c : label) {
        if (IsSeparator(c)) {
            pending = true;
            continue;
        }
        auto u = static_cast<unsigned char>(c);
        bool upper = std::isupper(u) != 0;
        // An upper-case letter starts a new word only after a lower-case or other non-upper byte,
        // so runs of capitals stay together: "HTTPServer" gives "httpserver", and "my-Label" gives
        // "my_label" with one underscore.
        if (upper && seen && !previous_upper) pending = true;
        if (pending) result += '_';
        pending = false;
        result += static_cast<char>(std::tolower(u));
        seen = true;
        previous_upper = upper;
    }
    return result;
}

String Join(const Strings& list, const String& separator) {
    String result;
    bool first = true;
    for (const String* item : list) {
        if (!first) result += separator;
        // A null item adds nothing, yet its separator is still written, so the number of
        // separators stays one less than the number of items.
        if (item) result += *item;
        first = false;
    }
    return result;
}

void SplitInto(const String& text, Strings& list, const String& separator, bool whole_separator, bool keep_empty) {
    std::size_t start = 0;
    // An empty whole separator matches nowhere, and find_first_of with an empty set never matches
    // either, so either way the text becomes one item.
    if (!(whole_separator && separator.empty())) {
        for (;;) {
            std::size_t position =
                whole_separator ? text.find(separator, start) : text.find_first_of(separator, start);
            if (position == String::npos) break;
            // Without keep_empty, gaps between adjacent separators are dropped: "a,,b" on ","
            // gives "a","b", and with keep_empty it gives "a","","b".
            if (position > start || keep_empty) list.AppendCopy(String(text.substr(start, position - start)));
            start = position + (whole_separator ? separator.size() : 1);
        }
    }
    // The tail after the last separator is added when non-empty; with keep_empty an empty text
    // still yields one empty item.
    if (start < text.size() || keep_empty) list.AppendCopy(String(text.substr(start)));
}

Strings Split(const String& text, const String& separator, bool whole_separator, bool keep_empty) {
    Strings list;
    SplitInto(text, list, separator, whole_separator, keep_empty);
    return list;
}

std::unique_ptr<Strings> NewSplit(const String& text, const String& separator, bool whole_separator,
                                  bool keep_empty) {
    auto list = std::make_unique<Strings>();
    SplitInto(text, *list, separator, whole_separator, keep_empty);
    return list;
}

String ItemOrEmpty(const Strings& list, long index) {
    // Out-of-range indices and null entries both give the empty text.
    if (index < 0 || static_cast<std::size_t>(index) >= list.Number() || !list[index]) return String();
    return *list[index];
}

String Quote(const String& text, bool escape_controls) {
    String result("\"");
    for (char c : text) {
        switch (c) {
            case '"': result += "\\\""; break;
            case '\\': result += "\\\\"; break;
            case '\t': result += escape_controls ? "\\t" : "\t"; break;
            case '\r': result += escape_controls ? "\\r" : "\r"; break;
            case '\n': result += escape_controls ? "\\n" : "\n"; break;
            // Other control bytes pass through as they are, even with escape_controls.
            default: result += c;
        }
    }
    result += '"';
    return result;
}

String QuoteIfNeeded(const String& text, const char* special_characters) {
    // An empty text is quoted so that it still shows up as "".
    if (text.empty() || text.find_first_of(special_characters) != String::npos) return Quote(text, true);
    return text;
}

String Unquote(const String& text) {
    if (text.empty() || text[0] != '"') return text;
    String result;
    for (std::size_t i = 1; i < text.size(); ++i) {
        char c = text[i];
        // The first unescaped quote ends the content, and whatever follows it is ignored; a
        // missing closing quote takes the text to its end.
        if (c == '"') break;
        if (c != '\\') {
            result += c;
            continue;
        }
        // A lone backslash at the very end is dropped.
        if (++i >= text.size()) break;
        switch (text[i]) {
            case '"': result += '"'; break;
            case '\'': result += '\''; break;
            case 'n': result += '\n'; break;
            case 't': result += '\t'; break;
            case 'r': result += '\r'; break;
            case '\\': result += '\\'; break;
            default: break;  // unknown escapes vanish
        }
    }
    return result;
}

}  // namespace Nelo
