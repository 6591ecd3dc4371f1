/*
 * Formats driver requests as text lines and writes them to the trace file. Machine copies the
 * registers before the driver's handler runs, then passes that copy and the answer to
 * formatTraceLine and the line to Trace::write. Both field masks come from the copy, so what the
 * handler does to the registers cannot change which fields are shown. Write errors stay in the
 * OutputFile until status() is asked.
 */
#include "machine/host/trace.h"

namespace machine {

namespace {

// Writes the highest digit first: for four digits the shift runs 12, 8, 4, 0. Bits above the asked
// digits are dropped.
void appendHex(std::string& out, unsigned value, int digits) {
    static const char* hex = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex[(value >> shift) & 0xF];
}

void appendField(std::string& out, const char* name, unsigned value, int digits = 4) {
    out += ' ';
    out += name;
    out += '=';
    appendHex(out, value, digits);
}

void appendText(std::string& out, const char* name, const char* text) {
    out += ' ';
    out += name;
    out += "=\"";
    // A null text is written as an empty pair of quotes.
    for (const char* p = text; p && *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        // Quotes and backslashes are escaped too, so the closing quote is unmistakable, and
        // control characters cannot break the line. Byte 0x0A becomes \x0A.
        if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') {
            out += "\\x";
            appendHex(out, c, 2);
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

// The word fields named in `mask`, in trace order. A text's segment and
// offset are shown as the text, not as numbers.
void appendWords(std::string& out, const Registers& r, std::uint16_t mask) {
    // AX is shown whole only when all its mask bits are set; otherwise just the half that was
    // named appears, in two digits.
    if ((mask & kFieldAX) == kFieldAX)
        appendField(out, "AX", r.ax);
    else if (mask & kFieldAH)
        appendField(out, "AH", r.ah(), 2);
    else if (mask & kFieldAL)
        appendField(out, "AL", r.al(), 2);
    bool esSiText = (mask & kFieldTextEsSi) != 0;
    bool dsDiText = (mask & kFieldTextDsDi) != 0;
    if (mask & kFieldBX) appendField(out, "BX", r.bx);
    if (mask & kFieldCX) appendField(out, "CX", r.cx);
    if (mask & kFieldDX) appendField(out, "DX", r.dx);
    if ((mask & kFieldSI) && !esSiText) appendField(out, "SI", r.si);
    if ((mask & kFieldDI) && !dsDiText) appendField(out, "DI", r.di);
    if ((mask & kFieldES) && !esSiText) appendField(out, "ES", r.es);
    if ((mask & kFieldDS) && !dsDiText) appendField(out, "DS", r.ds);
    if (mask & kFieldBP) appendField(out, "BP", r.bp);
}

}  // namespace

std::string formatTraceLine(std::uint8_t vector, const Registers& sent, const Registers& answer) {
    std::string out = "0x";
    appendHex(out, vector, 2);
    appendWords(out, sent, sent.set);
    if (sent.set & kFieldTextEsSi) appendText(out, "ES:SI", sent.textEsSi);
    if (sent.set & kFieldTextDsDi) appendText(out, "DS:DI", sent.textDsDi);
    // The answer has no texts: with their bits removed, ES, SI, DS and DI that are read back
    // appear as numbers.
    std::uint16_t back = static_cast<std::uint16_t>(sent.readBack & ~(kFieldTextEsSi | kFieldTextDsDi));
    if (back != 0) {
        out += " ->";
        appendWords(out, answer, back);
    }
    return out;
}

Result<std::unique_ptr<Trace>> Trace::open(const std::string& path) {
    // The constructor is private, so std::make_unique cannot be used here.
    if (path.empty()) return std::unique_ptr<Trace>(new Trace(path, OutputFile{}));
    Result<OutputFile> opened = OutputFile::create(path);
    if (!opened) return Failure{"KVIS_TRACE=" + path + ": the file cannot be written: " + opened.error()};
    return std::unique_ptr<Trace>(new Trace(path, std::move(opened).value()));
}

Trace::~Trace() = default;

void Trace::write(const std::string& line) {
    file_.write(line);
    file_.write("\n");
}

void Trace::flush() {
    file_.flush();
}

// Machine::terminate flushes before asking, so a failure that shows only in the flush is reported
// as well.
Result<void> Trace::status() const {
    if (file_.error() == 0) return {};
    return Failure{"cannot write the trace " + path_ + ": " + file_.reason()};
}

}  // namespace machine
