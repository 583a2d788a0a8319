/*
 * Helpers the resources tests share: reading a raised exception's message, building memory blocks
 * from text, comparing two trees deeply, and drawing seeded random trees. SameValue and SameTree
 * call each other through nested and attribute trees, so a mismatch anywhere comes back with a
 * slash-joined path to it, with attributes marked by a trailing ^. RandomTrees draws every choice
 * from one mt19937, so a seed always gives the same tree. Its form limits the trees to what the
 * text or XML writer can carry.
 */
#pragma once
// Helpers for the resources tests: deep comparison and random trees.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "base/resources.h"
#include "core/errors.h"
#include "core/memory.h"
#include "core/tests/scratch_directory.h"

namespace Nelo {
// Texts print as texts in test failures, not as lists of characters.
inline void PrintTo(const String& text, std::ostream* out) {
    *out << '"' << static_cast<const std::string&>(text) << '"';
}
}  // namespace Nelo

namespace Nelo::testing {

// The message of the exception that body raises.
inline String Failure(const std::function<void()>& body) { return MessageOf(body); }

// A new block holding the bytes of the text.
inline Memory* Block(const String& bytes) {
    // The block is sized to the text; an empty text skips the copy and leaves a zero-size block.
    auto block = new Memory(static_cast<std::uint32_t>(bytes.size()), 1);
    if (!bytes.empty()) block->CopyFromAll(bytes.data());
    return block;
}

// Keys, kinds, types, contents and attributes, in list order; the failure
// names the first difference.
inline ::testing::AssertionResult SameTree(const Resources& a, const Resources& b, const String& where = "");

// Checks go in a fixed order: key, kind, raw type, content by kind, then attributes. The first
// mismatch is returned.
inline ::testing::AssertionResult SameValue(const Resource& a, const Resource& b, const String& where) {
    if (a.key != b.key) return ::testing::AssertionFailure() << where << ": key [" << a.key << "] vs [" << b.key << "]";
    if (a.Kind() != b.Kind())
        return ::testing::AssertionFailure() << where << ": kind " << a.Kind() << " vs " << b.Kind();
    if (a.RawType() != b.RawType())
        return ::testing::AssertionFailure() << where << ": type [" << a.RawType() << "] vs [" << b.RawType() << "]";
    if (a.Kind() == MIME_TEXT && a.Text() != b.Text())
        return ::testing::AssertionFailure() << where << ": text [" << a.Text() << "] vs [" << b.Text() << "]";
    if (a.Kind() == MIME_RESOURCES) {
        auto nested = SameTree(*a.GetResources(), *b.GetResources(), where + "/" + a.key);
        if (!nested) return nested;
    }
    if (a.Kind() == MIME_MEMORY) {
        const Memory& x = *a.GetMemory();
        const Memory& y = *b.GetMemory();
        // Sizes are compared first, so memcmp reads only a length both blocks have, and zero-size
        // blocks are equal without it.
        if (x.Size() != y.Size() || (x.Size() && std::memcmp(x.Data(), y.Data(), x.Size()) != 0))
            return ::testing::AssertionFailure() << where << ": memory differs";
    }
    const Resources* x = a.Attributes(RETURN_NULL);
    const Resources* y = b.Attributes(RETURN_NULL);
    // RETURN_NULL gives null for an entry without attributes, so attributes on one side only count
    // as a mismatch.
    if (!x != !y) return ::testing::AssertionFailure() << where << ": attributes on one side only";
    if (x) return SameTree(*x, *y, where + "/" + a.key + "^");
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult SameTree(const Resources& a, const Resources& b, const String& where) {
    // Counts are compared first, then entries pair up by position, so the same entries in another
    // order differ.
    if (a.Entries().Number() != b.Entries().Number())
        return ::testing::AssertionFailure()
               << where << ": " << a.Entries().Number() << " entries vs " << b.Entries().Number();
    for (std::size_t i = 0; i < a.Entries().Number(); ++i) {
        auto same = SameValue(*a.Entries()[i], *b.Entries()[i], where);
        if (!same) return same;
    }
    return ::testing::AssertionSuccess();
}

// Random trees of the forms that survive writing and reading.
class RandomTrees {
public:
    // TEXT allows blocks and types. XML allows neither, and its keys start with a letter.
    enum class Form { TEXT, XML };

    RandomTrees(unsigned seed, Form form) : random_(seed), form_(form) {}

    // depth is the number of nesting levels still allowed: Tree(0) holds 0 to 3 entries and no
    // nested trees, deeper calls 0 to 5.
    Resources* Tree(int depth) {
        auto tree = new Resources;
        const int entries = Below(depth > 0 ? 6 : 4);
        for (int i = 0; i < entries; ++i) tree->Add(Entry(depth));
        return tree;
    }

private:
    // The modulo gives values in [0, n), so n must be positive.
    int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

    String Bytes(int length, bool any_byte) {
        // sizeof minus 1 below leaves out each array's terminating null.
        static const char plain[] = "abcxyz019_";
        static const char tricky[] = " ,={}[]\"\\\t\r\n\v\f^->#:.'&<>";
        String text;
        for (int i = 0; i < length; ++i) {
            const int pick = Below(10);
            // With any_byte false, every byte is plain. Otherwise picks 0 to 4 (half) are plain, 5
            // to 7 are tricky, and 8 to 9 are any byte value.
            if (!any_byte || pick < 5)
                text += plain[Below(sizeof plain - 1)];
            else if (pick < 8)
                text += tricky[Below(sizeof tricky - 1)];
            else
                text += static_cast<char>(Below(256));
        }
        return text;
    }

    String Key() {
        if (form_ == Form::XML) return String(1, "abcdefgh"[Below(8)]) + Bytes(Below(4), false);
        String key = Bytes(Below(6), true);
        while (key.find("->") != String::npos) key.erase(key.find("->"), 1);
        return key;
    }

    String Text(bool empty_allowed) {
        // Length 0 to 7, or 1 to 8 when empty text is not allowed.
        String text = Bytes(Below(8) + (empty_allowed ? 0 : 1), true);
        return text;
    }

    String Type() {
        // All XML entries and about half the TEXT entries get no type; a lone "-" is swapped for
        // "x-".
        if (form_ == Form::XML || Below(2)) return String();
        String type = Bytes(Below(5) + 1, true);
        return type == "-" ? String("x-") : type;
    }

    Resources* Attributes() {
        auto attributes = new Resources;
        const int n = Below(3);
        for (int i = 0; i < n; ++i) attributes->AddText(Key(), Text(true));
        return attributes;
    }

    Resource* Entry(int depth) {
        auto entry = new Resource(Key(), String());
        // At depth 0, XML draws only kind 0 and TEXT kinds 0 to 1; with depth left, kinds 0 to 2.
        // In XML, kind 1 falls through to text.
        const int kind = Below(depth > 0 ? 3 : (form_ == Form::XML ? 1 : 2));
        const String type = Type();
        if (kind == 2 && depth > 0) {
            entry->SetResources(Tree(depth - 1), type);
        } else if (kind == 1 && form_ == Form::TEXT) {
            auto block = new Memory(static_cast<std::uint32_t>(Below(70)), 1);
            for (std::uint32_t i = 0; i < block->Size(); ++i) block->Data()[i] = static_cast<unsigned char>(Below(256));
            entry->SetMemory(block, type);
        } else {
            // A typed empty text is written as its key alone.
            entry->SetText(Text(type.empty()), type);
        }
        // About one entry in four gets 0 to 2 attribute texts, copied through SetAttribute before
        // the scratch tree is deleted.
        if (Below(4) == 0) {
            Resources* attributes = Attributes();
            for (const Resource* attribute : attributes->Entries())
                entry->SetAttribute(attribute->key, attribute->Text());
            delete attributes;
        }
        return entry;
    }

    // The single generator behind every draw, seeded in the constructor.
    std::mt19937 random_;
    Form form_;
};

}  // namespace Nelo::testing
