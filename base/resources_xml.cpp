// The XML form of resources trees: one element per entry, nested trees as
// child elements, texts as character content, attributes as XML attributes.
// A small reader of its own for the dialect the writer produces.

#include <istream>
#include <memory>
#include <ostream>

#include "base/resources.h"
#include "base/resources_streams.h"
#include "core/errors.h"
#include "core/stream.h"

namespace Nelo {

namespace {

constexpr int END = std::char_traits<char>::eof();

void Expect(InputStream& in, char wanted, const char* message) {
    if (in.get() != wanted) Error("%s", message);
}

void ExpectTagEnd(InputStream& in) { Expect(in, '>', "Assert failed: stream.get()=='>'"); }

String EscapeXml(String text) {
    ReplaceAll(text, "&", "&amp;");
    ReplaceAll(text, "\"", "&quot;");
    ReplaceAll(text, "'", "&apos;");
    ReplaceAll(text, ">", "&gt;");
    ReplaceAll(text, "<", "&lt;");
    return text;
}

String UnescapeXml(String text) {
    ReplaceAll(text, "&apos;", "'");
    ReplaceAll(text, "&quot;", "\"");
    ReplaceAll(text, "&lt;", "<");
    ReplaceAll(text, "&gt;", ">");
    ReplaceAll(text, "&amp;", "&");
    return text;
}

// The writer puts the text of an element with attributes on a line of its
// own, one tab deeper than the element; take that layout off again so that
// the text does not grow with every save and load.
String WithoutTextLayout(const String& text, int depth) {
    const String lead = "\n" + String(static_cast<std::size_t>(depth) + 1, '\t');
    const String trail = "\n" + String(static_cast<std::size_t>(depth), '\t');
    if (text.size() < lead.size() + trail.size() || !text.starts_with(lead) || !text.ends_with(trail)) return text;
    return text.substr(lead.size(), text.size() - lead.size() - trail.size());
}

[[noreturn]] void EndInsideElement(const InputStream& in, const String& key) {
    Error("Unexpected end of input inside element <%s>: %s", key.c_str(), in.Name().c_str());
}

// How the reading of a list of elements ended.
enum class XmlEnd { END_TAG, END_OF_INPUT, OTHER };

XmlEnd ReadElements(InputStream& in, Resources& tree, int depth) {
    tree.Clear();
    NestingGuard guard(in);
    String location;
    for (;;) {
        SkipSpace(in);
        const int c = in.peek();
        if (c == END) return XmlEnd::END_OF_INPUT;
        if (c != '<') return XmlEnd::OTHER;
        in.get();
        if (in.peek() == '/') {
            in.get();
            ReadUntil(in, ">");
            ExpectTagEnd(in);
            return XmlEnd::END_TAG;
        }
        const String name = ReadUntil(in, " \t\n\r/>");
        if (name == "?xml" || name == "!DOCTYPE") {
            ReadUntil(in, ">");
            ExpectTagEnd(in);
            continue;
        }
        if (name.starts_with("!--")) {
            if (!name.ends_with("-")) ReadUntil(in, "-");
            ReadUntil(in, ">");
            if (name.starts_with("!--LOC:")) location = name.size() < 9 ? String() : name.substr(7, name.size() - 9);
            ExpectTagEnd(in);
            continue;
        }
        auto entry = std::make_unique<Resource>(name, String());
        entry->location = location;
        for (;;) {
            SkipSpace(in);
            const int next = in.peek();
            if (next == '/' || next == '>') break;
            const String attribute = ReadUntil(in, "=");
            Expect(in, '=', "Assert failed: stream.get()=='='");
            String text;
            in.ReadString(text);
            // The attribute tree is a level of its own, and a name holding
            // "->" files the attribute as deep as its path.
            NestingGuard attribute_levels(in, 1 + PathLevels(attribute));
            entry->Attributes(CREATE_IF_MISSING)->SetText(attribute, text);
        }
        if (in.peek() == '/') {
            in.get();
            ExpectTagEnd(in);
            tree.Add(entry.release());
            continue;
        }
        ExpectTagEnd(in);
        String content;
        while (IsSpace(in.peek())) content += static_cast<char>(in.get());
        bool is_text = true;
        if (in.peek() == '<') {
            auto nested = std::make_unique<Resources>();
            const XmlEnd end = ReadElements(in, *nested, depth + 1);
            if (end == XmlEnd::END_OF_INPUT) EndInsideElement(in, name);
            // Text after child elements would end the reading of the whole
            // document there, the end tag unread and the rest of the file lost.
            if (end == XmlEnd::OTHER)
                Error("Unexpected text after the elements inside <%s>: %s", name.c_str(), in.Name().c_str());
            // <k></k> is an empty tree; white space alone between the tags is a text.
            if (!nested->IsEmpty() || content.empty()) {
                entry->SetResources(nested.release(), String());
                is_text = false;
            }
        } else {
            String characters;
            int level = 0;
            for (;;) {
                characters += ReadUntil(in, "<");
                if (in.peek() == END) EndInsideElement(in, name);
                const String tag = ReadUntil(in, ">");
                if (in.peek() == END) EndInsideElement(in, name);
                if (tag.starts_with("</")) {
                    if (level == 0) break;
                    --level;
                } else {
                    ++level;
                    if (tag.ends_with("/")) --level;
                }
            }
            in.get();
            content = UnescapeXml(content + characters);
        }
        if (is_text) {
            if (entry->Attributes(RETURN_NULL)) content = WithoutTextLayout(content, depth);
            entry->SetText(content, String());
        }
        tree.Add(entry.release());
    }
}

void WriteElements(OutputStream& out, const Resources& tree, const String& indent) {
    for (const Resource* entry : tree.Entries()) {
        Put(out, indent + "<" + entry->key);
        const Resources* attributes = entry->Attributes(RETURN_NULL);
        if (attributes)
            for (const Resource* attribute : attributes->Entries())
                Put(out, "\n" + indent + "    " + attribute->key + "=" + Quote(attribute->Text(), true));
        if (entry->Kind() == MIME_TEXT && entry->Text().empty()) {
            Put(out, "/>\n");
            continue;
        }
        Put(out, ">");
        if (entry->Kind() != MIME_TEXT) {
            const Resources* nested = entry->GetResources();
            if (!nested->IsEmpty()) {
                Put(out, "\n");
                WriteElements(out, *nested, indent + "\t");
                Put(out, indent);
            }
            Put(out, "</" + entry->key + ">\n");
            continue;
        }
        // Bytes beyond 7 bits go out unchanged: the declaration says UTF-8.
        const String text = EscapeXml(entry->Text());
        if (attributes)
            Put(out, "\n" + indent + "\t" + text + "\n" + indent);
        else
            Put(out, text);
        Put(out, "</" + entry->key + ">\n");
    }
}

}  // namespace

// Refused before anything is written when deeper than the readers follow.
void Resources::WriteXml(OutputStream& out, const String& indent) const {
    RefuseTooDeepToWrite(*this);
    WriteElements(out, *this, indent);
}

void Resources::ReadXml(InputStream& in) { ReadElements(in, *this, 0); }

}  // namespace Nelo
