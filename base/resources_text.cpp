// The structured text form of resources trees: a compact layout on one line
// ("a=1,b={c=2}") and a pretty one with one entry per line and tab indentation.

#include <istream>
#include <memory>
#include <ostream>

#include "base/resources.h"
#include "base/resources_streams.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/stream.h"

namespace Nelo {

namespace {

// END is what peek gives at the end of the input or on a failed stream; ReadResources stops there
// as it does at a closing brace.
constexpr int END = std::char_traits<char>::eof();
// Keys end at white space, "=", "," or "}"; bare values end at the same characters except "=" and
// carriage return, so "a=b=c" reads key "a" with the text "b=c".
const String KEY_DELIMITERS = " \t\r\n=,}";
const String VALUE_DELIMITERS = " \t\n,}";
// A text holding any of these characters is quoted on output, so that its bare form cannot read
// back as a key end, a separator, a nested tree, a typed value or a quoted string.
const char* const KEY_SPECIALS = " \t\r\n=,}";
const char* const TEXT_SPECIALS = " ,={}[]\"\t\r\n";

// A key that starts with a quote or with white space would not read back bare.
String KeyText(const String& key) {
    if (!key.empty() && (key[0] == '"' || IsSpace(key[0]))) return Quote(key, true);
    return QuoteIfNeeded(key, KEY_SPECIALS);
}

String PlainText(const String& text) {
    // A leading blank would be skipped by SkipSpace before the value is read, so such a text is
    // quoted.
    if (!text.empty() && IsSpace(text[0])) return Quote(text, true);
    return QuoteIfNeeded(text, TEXT_SPECIALS);
}

// The type is read as one word or a quoted string.
String TypeText(const String& type) {
    // An empty type is written as "-", which ReadMimeObject turns back into the empty type.
    if (type.empty()) return "-";
    for (char c : type)
        if (IsSpace(c) || c == '"' || c == ']') return Quote(type, true);
    return type;
}

void ExpectClosing(InputStream& in, char bracket, const char* message) {
    // peek gives the byte as an unsigned value or END, hence the cast; the bracket is consumed
    // only when it matches.
    if (in.peek() != static_cast<unsigned char>(bracket)) Error("%s%s", message, in.Name().c_str());
    in.get();
}

}  // namespace

InputStream& ReadResources(InputStream& in, Resources& tree) {
    // Reads entries separated by commas or white space until "}" or the end, leaving the "}" for
    // the caller's ExpectClosing; the guard counts this tree as one level.
    tree.Clear();
    NestingGuard guard(in);
    SkipSpace(in);
    for (;;) {
        int c = in.peek();
        while (c == ',' || IsSpace(c)) {
            in.get();
            c = in.peek();
        }
        if (c == '}' || c == END) break;
        auto entry = std::make_unique<Resource>();
        ReadResource(in, *entry);
        // Only the last "->" splits the key: "a->b->c=1" files an entry "c" under the tree at the
        // path "a->b".
        const std::size_t arrow = entry->key.rfind("->");
        if (arrow == String::npos) {
            tree.Add(entry.release());
            continue;
        }
        // A path key files the entry in the tree named by all but its last part.
        const String prefix = entry->key.substr(0, arrow);
        entry->key.erase(0, arrow + 2);
        Resources* target = nullptr;
        // When no tree is found at the prefix, a new one is set there, the setter taking
        // ownership, and then fetched again to get its address.
        if (!tree.GetResources(prefix, target)) {
            tree.SetResources(prefix, new Resources);
            tree.GetResources(prefix, target);
        }
        target->Add(entry.release());
    }
    return in;
}

InputStream& ReadResource(InputStream& in, Resource& entry) {
    SkipSpace(in);
    if (in.peek() == '"') {
        String key;
        in.ReadString(key);
        entry.key = key;
    } else {
        entry.key = ReadUntil(in, KEY_DELIMITERS);
    }
    // A path key files the entry, and whatever its value nests, that much deeper.
    NestingGuard path(in, PathLevels(entry.key));
    SkipSpace(in);
    if (in.peek() == '=') {
        in.get();
        ReadMimeObject(in, entry);
    } else {
        // A key without "=" gets the empty text; the writer leaves out "=" for an empty text
        // without attributes, so such an entry reads back the same.
        entry.SetText(String(), String());
    }
    return in;
}

InputStream& ReadMimeObject(InputStream& in, MimeObject& value) {
    SkipSpace(in);
    // The attribute block that the writer puts in front of a value: "^{" entries "}".
    std::unique_ptr<Resources> attributes;
    // A "^" that is not followed by "{" is put back, so a bare text starting with "^" still reads
    // as a text.
    if (in.peek() == '^') {
        in.get();
        if (in.peek() == '{') {
            in.get();
            attributes = std::make_unique<Resources>();
            ReadResources(in, *attributes);
            ExpectClosing(in, '}', "Expected } bracket at end of attributes in MimeObject: ");
            SkipSpace(in);
        } else {
            in.unget();
        }
    }
    const int c = in.peek();
    // The bracket form "[type content]": the content is a memory block in brackets, a quoted text
    // or a tree in braces; anything else raises.
    if (c == '[') {
        in.get();
        String type;
        in.ReadString(type);
        if (type == "-") type.clear();
        SkipSpace(in);
        const int content = in.peek();
        if (content == '[') {
            auto block = std::make_unique<Memory>(0, 1);
            block->ReadText(in);
            value.SetMemory(block.release(), type);
        } else if (content == '"') {
            String text;
            in.ReadString(text);
            value.SetText(text, type);
        } else if (content == '{') {
            in.get();
            auto tree = std::make_unique<Resources>();
            ReadResources(in, *tree);
            ExpectClosing(in, '}', "Expected } bracket at end of resources in MimeObject: ");
            value.SetResources(tree.release(), type);
        } else {
            Error("Unknown type in MimeObject: %s", in.Name().c_str());
        }
        SkipSpace(in);
        ExpectClosing(in, ']', "Expected ] bracket at end of MimeObject: ");
    } else if (c == '{') {
        in.get();
        auto tree = std::make_unique<Resources>();
        ReadResources(in, *tree);
        ExpectClosing(in, '}', "Expected } bracket at end of resources in MimeObject: ");
        value.SetResources(tree.release(), String());
    } else if (c == '"') {
        String text;
        in.ReadString(text);
        value.SetText(text, String());
    } else if (!in.fail()) {
        value.SetText(ReadUntil(in, VALUE_DELIMITERS), String());
    }
    // The attributes are copied in after the value has been set, into an attribute tree that is
    // created if missing.
    if (attributes) *value.Attributes(CREATE_IF_MISSING) = *attributes;
    return in;
}

namespace {

void WriteTree(OutputStream& out, const Resources& tree, const String& prefix, const String& suffix, bool pretty);

// A nested tree in braces; the pretty layout puts its entries on lines of
// their own, one tab deeper, after the opening text and "{".
void WriteNested(OutputStream& out, const Resources& tree, const char* opening, const String& prefix,
                 const String& suffix, bool pretty) {
    // With the prefix "\t", the entries go out at "\t\t" and the closing brace at "\t\t}"; the
    // compact layout keeps the prefix unchanged.
    if (pretty) {
        Put(out, opening + String("{") + suffix + "\n");
        WriteTree(out, tree, prefix + "\t", suffix, true);
        Put(out, prefix + "\t}");
    } else {
        Put(out, "{");
        WriteTree(out, tree, prefix, suffix, false);
        Put(out, "}");
    }
}

void WriteValue(OutputStream& out, const MimeObject& value, const String& prefix, const String& suffix, bool pretty) {
    if (const Resources* attributes = value.Attributes(RETURN_NULL)) {
        // The attribute block "^{...}" goes in front of the value; the pretty layout indents its
        // entries five tabs past the prefix, then starts the value's line again at the prefix.
        if (pretty) {
            Put(out, "\t\t\t^{" + suffix + "\n");
            WriteTree(out, *attributes, prefix + "\t\t\t\t\t", suffix, true);
            Put(out, prefix + "\t\t\t\t\t}\n" + prefix);
        } else {
            Put(out, "^{");
            WriteTree(out, *attributes, prefix, suffix, false);
            Put(out, "}");
        }
    }
    const String& type = value.RawType();
    // Untyped texts and trees take the bare forms; typed values and memory blocks use the bracket
    // form, in which texts are always quoted.
    if (value.Kind() == MIME_TEXT && type.empty()) {
        Put(out, PlainText(value.Text()));
        return;
    }
    if (value.Kind() == MIME_RESOURCES && type.empty()) {
        WriteNested(out, *value.GetResources(), "\t", prefix, suffix, pretty);
        return;
    }
    Put(out, "[" + TypeText(type) + " ");
    if (value.Kind() == MIME_TEXT) {
        Put(out, Quote(value.Text(), true));
    } else if (value.Kind() == MIME_MEMORY) {
        value.GetMemory()->WriteText(out, prefix + "\t\t\t", suffix, pretty);
    } else {
        WriteNested(out, *value.GetResources(), "", prefix, suffix, pretty);
    }
    Put(out, "]");
}

void WriteEntry(OutputStream& out, const Resource& entry, const String& prefix, const String& suffix, bool pretty) {
    Put(out, KeyText(entry.key));
    // An empty text without attributes is written as the key alone, which ReadResource reads back
    // as the empty text.
    if (entry.Kind() == MIME_TEXT && entry.Text().empty() && !entry.Attributes(RETURN_NULL)) return;
    Put(out, "=");
    WriteValue(out, entry, prefix, suffix, pretty);
}

void WriteTree(OutputStream& out, const Resources& tree, const String& prefix, const String& suffix, bool pretty) {
    bool first = true;
    for (const Resource* entry : tree.Entries()) {
        // Commas separate the entries only in the compact layout; the pretty layout ends each
        // entry with a newline instead.
        if (!pretty && !first) Put(out, ",");
        first = false;
        Put(out, prefix);
        WriteEntry(out, *entry, prefix, suffix, pretty);
        Put(out, suffix);
        if (pretty) Put(out, "\n");
    }
}

}  // namespace

// The writers recurse as deep as the tree, and what they write must read
// back: a tree deeper than the readers follow is refused before anything is
// written.
void Resources::Write(OutputStream& out, const String& prefix, const String& suffix, bool pretty) const {
    RefuseTooDeepToWrite(*this);
    WriteTree(out, *this, prefix, suffix, pretty);
}

void Resource::Write(OutputStream& out, const String& prefix, const String& suffix, bool pretty) const {
    // Refused under the entry's key, before anything is written, when its value as a top-level
    // entry of a file would nest deeper than a reader follows.
    RefuseTooDeepToWrite(*this, key);
    WriteEntry(out, *this, prefix, suffix, pretty);
}

void MimeObject::Write(OutputStream& out, const String& prefix, const String& suffix, bool pretty) const {
    RefuseTooDeepToWrite(*this, Type());
    WriteValue(out, *this, prefix, suffix, pretty);
}

}  // namespace Nelo
