#pragma once
// The system's text type and the text operations every part leans on.

#include <concepts>
#include <cstddef>
#include <memory>
#include <string>

#include "core/owned.h"

namespace Nelo {

// A standard string of bytes; no encoding is interpreted.
class String : public std::string {
public:
    using std::string::string;
    String() = default;
    String(const std::string& text) : std::string(text) {}
    String(std::string&& text) : std::string(std::move(text)) {}
    // A null pointer gives the empty text.
    String(const char* text) : std::string(text ? text : "") {}

    // Numbers as text: "%.20g", "%g", "%d", "%lld"; "%x" with the hexadecimal flag.
    explicit String(double value);
    explicit String(float value);
    explicit String(int value);
    explicit String(long value);
    explicit String(unsigned long value);
    explicit String(long long value);
    template <typename Bool>
        requires std::same_as<Bool, bool>
    String(int value, Bool hexadecimal) : String(FromInt(value, hexadecimal)) {}

    std::size_t Length() const { return size(); }
    bool Contains(char character) const { return find(character) != npos; }

private:
    static String FromInt(int value, bool hexadecimal);
};

using Strings = OwnedVector<String>;

// printf-style formatting through a 2048-byte buffer; longer results are cut.
String Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Searches for the (n+1)-th occurrence, counting n from 0. The two positions
// are the end of the part before the occurrence and the start of the part
// after it. Forward searches that fail set both to the length of the text;
// backward ones, whose outputs come in the other order, set both to 0.
bool FindCharacter(const String& text, char character, int n, std::size_t& at, std::size_t& after);
bool FindCharacterFromEnd(const String& text, char character, int n, std::size_t& after, std::size_t& at);
bool FindText(const String& text, const String& wanted, int n, std::size_t& start, std::size_t& end);
bool FindTextFromEnd(const String& text, const String& wanted, int n, std::size_t& end, std::size_t& start);

String AfterText(const String& text, const String& separator, int n, bool include_separator);
bool ReplaceAll(String& text, const String& wanted, const String& replacement);
String Repeat(const char* text, int n);
String PadLeft(const String& text, int width);
String PadRight(const String& text, int width);
String PadCentre(const String& text, int width);
int DisplayColumn(const String& text, int n, int tab_width);
String ExpandTabs(const String& text, int tab_width);
String ToLower(const String& text);
String ToUpper(const String& text);
String RemoveBlanks(const String& text);
// The text without blanks, tabs, carriage returns and line feeds at its ends.
String Trimmed(const String& text);
// field_of_view gives "Field Of View".
String TitleCase(const String& identifier);
// FieldOfView gives "field_of_view".
String SnakeCase(const String& label);

String Join(const Strings& list, const String& separator);
void SplitInto(const String& text, Strings& list, const String& separator, bool whole_separator, bool keep_empty);
Strings Split(const String& text, const String& separator, bool whole_separator = false, bool keep_empty = false);
std::unique_ptr<Strings> NewSplit(const String& text, const String& separator, bool whole_separator = false,
                                  bool keep_empty = false);
String ItemOrEmpty(const Strings& list, long index);

// Double quotes with backslash escapes for '"' and '\\', and for tab, carriage
// return and line feed when escape_controls is set.
String Quote(const String& text, bool escape_controls);
String QuoteIfNeeded(const String& text, const char* special_characters);
// The content of a text that begins with a double quote, escapes resolved;
// any other text unchanged.
String Unquote(const String& text);

}  // namespace Nelo
