#pragma once
// Reads a whole RIB file request by request and calls the processor's
// operation of the same name with the decoded arguments. Only the syntax of
// each request is checked; what requests mean, and how they nest, is the
// processor's business. Every message names the file and line.

#include <iterator>
#include <string_view>
#include <vector>

#include "core/matrix.h"
#include "rib/rib_parameter_list.h"
#include "rib/rib_simple_processor.h"
#include "rib/rib_tokeniser.h"

namespace Nelo {

class RibParser {
public:
    // Opens the file (the kinds of file taken as FileInputStream does) and
    // attaches the tokeniser to the processor, which must outlive the parser.
    RibParser(const String& path, RibSimpleProcessor* processor, FileKinds kinds = FileKinds::ANY);
    RibParser(const RibParser&) = delete;
    RibParser& operator=(const RibParser&) = delete;
    virtual ~RibParser();

    // Reads to the end of the file; the first error ends the parse and
    // reaches the caller, the processor keeping what it received before.
    void Parse();

    // Warns "RIB Unimplemented: " with the message and skips to the next request.
    virtual void Unknown(const String& message);
    // Called after every request the main loop finished, known or not.
    virtual void RequestDone();

    // Readers of the request arguments.
    float ReadFloat();
    int ReadInt();
    String ReadName();
    String ReadHandle();
    // Consumes "[" when it comes next and tells whether it did.
    bool OpenBracket();
    // Requires "]" when "[" was read.
    void CloseBracket(bool opened);
    static String StripQuotes(const String& text);
    void ReadIntArray(RibInts& list);
    void ReadFloatArray(RibFloats& list);
    void ReadLiteralArray(RibTexts& list);
    Matrix ReadMatrix();
    RibBox ReadBound();
    void ReadParameters(RibParameterList& list);
    void ReadGeometryParameters(RibGeometryParameterList& list);

    // The next token as its kind and a view of its text that holds until the
    // next token is read: straight from the scanner while no token is pushed
    // back and none is recorded, else through Tokens().Next. End of input with
    // must_exist raises as Next does.
    int NextView(std::string_view& text, bool must_exist);
    // The plain decimal numbers that come next, straight from the scanner's
    // shortcut a batch at a time: take is called with each in turn (its parts
    // and its text, a view that holds during the call). Reads nothing while a
    // token is pushed back or recorded, or when the next token is no plain number.
    template <typename Take>
    void NextPlainNumbers(Take take) {
        if (tokens_->HasPushedBack() || tokens_->IsRecording()) return;
        const int capacity = static_cast<int>(std::size(plain_batch_));
        int count;
        do {
            count = tokeniser_.ScanPlainNumbers(plain_batch_, capacity);
            for (int i = 0; i < count; ++i) {
                tokeniser_.Copy(plain_batch_[i].text);
                take(plain_batch_[i]);
            }
        } while (count == capacity);
    }
    // Hands back the token that NextView just gave.
    void PushBackView(int kind, std::string_view text);

    // Copies the text of every token the parser takes to the sink, each
    // followed by one blank, in the order the requests take them; a token
    // handed back (the keyword that ends a parameter list) is taken off
    // again. What the scanner skips (blanks, line breaks, comments, line
    // markers) is not copied. Unlike recording, this keeps the scanner's
    // shortcuts. Null stops.
    void CopyTokens(String* sink) { tokeniser_.CopyTo(sink); }
    // The last handle read, as it was written: a number as written, a
    // string with its quotes.
    const String& HandleText() const { return handle_text_; }

    Tokeniser& Tokens() { return *tokens_; }
    RibSimpleProcessor& Processor() { return *processor_; }

private:
    friend struct RibArrays;

    // A number token's value from the text NextView gave, through the parts
    // the scanner already took apart where it did.
    float FloatOf(std::string_view text) const;
    int IntOf(std::string_view text) const;
    static float FloatOf(const RibPlainToken& token) {
        return token.number.exact ? RibPlainToFloat(token.number) : RibTextToFloat(token.text);
    }
    static int IntOf(const RibPlainToken& token) {
        return token.number.exact ? RibPlainToInt(token.number) : RibTextToInt(token.text);
    }

    RibTokeniser tokeniser_;
    Tokeniser* tokens_;
    Tokeniser::Token held_;  // the token behind NextView's view when it came through Next
    RibPlainToken plain_batch_[64];  // NextPlainNumbers' numbers from one scan
    RibSimpleProcessor* processor_;
    String handle_text_;
    // Emptied arrays of earlier requests, kept with their capacity so that a
    // file of large meshes does not allocate and fault in fresh memory for
    // every request; together they hold no more than a few times the largest
    // request.
    std::vector<RibInts> spare_ints_;
    std::vector<RibFloats> spare_floats_;
    std::size_t request_bytes_ = 0;          // of the arrays given back by the current request
    std::size_t largest_request_bytes_ = 0;  // of any request so far
};

}  // namespace Nelo
