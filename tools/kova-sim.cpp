// kova-sim: stands in for a KOVA engine-control device on a pseudo-terminal.
//
// The simulator opens a pty, prints the port path on the first line of stdout
// and then answers the device's serial commands on the master side until it
// gets SIGTERM/SIGINT (or stdin reaches EOF with --exit-on-eof).  Run it with
// --help for the options.  Plain C++20 and POSIX, no extra libraries.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <getopt.h>
#include <optional>
#include <poll.h>
#include <random>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using std::chrono::milliseconds;

// The table has kCols columns of kRows cells each, so a cell's index is c * kRows + r and kCells
// is 875, the line count a --table-in file is expected to have.
constexpr int kCols = 35;          // pressure axis
constexpr int kRows = 25;          // rpm axis, row 0 = 7200 rpm
constexpr int kCells = kCols * kRows;
// The number of stored configuration lines; uploadLine accepts indices 0 to 129 and closes an
// upload after index 129.
constexpr int kConfigLines = 130;
// A field count in the command table that matches a message with any number of fields.
constexpr int kAnyFields = -1;
// The longest the main loop sleeps in poll, so engine steps, delayed greetings and the upload
// timeout are looked at about every 10 ms.
constexpr auto kLoopTick = milliseconds(10);
// Engine::step runs once per 50 ms of wall time, so live data changes at the same pace however
// often it is asked for.
constexpr auto kEngineStep = milliseconds(50);
constexpr auto kServiceIdle = milliseconds(50);   // a "!" message has no terminator
// With --chunk, each queued piece is due this long after the piece queued before it.
constexpr auto kChunkGap = milliseconds(2);

// Set only from the signal handler and read by the main loop on every pass; sig_atomic_t keeps
// that access well defined.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

bool g_verbose = false;

// Prints to stderr only with --verbose; the format is checked like printf's.
[[gnu::format(printf, 1, 2)]] void diag(const char* fmt, ...)
{
    if (!g_verbose)
        return;
    std::va_list ap;
    va_start(ap, fmt);
    std::fputs("kova-sim: ", stderr);
    std::vfprintf(stderr, fmt, ap);
    std::fputc('\n', stderr);
    va_end(ap);
}

// Printable form of wire bytes for diagnostics.
std::string shown(std::string_view s)
{
    std::string out;
    for (unsigned char ch : s) {
        // Bytes from space to tilde are shown as they are and every other byte as \xNN, so control
        // bytes and programmer frames stay readable on one line.
        if (ch >= 0x20 && ch < 0x7f) {
            out += char(ch);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", ch);
            out += buf;
        }
    }
    return out;
}

// True only when the whole text is one decimal integer in the range of long: from_chars takes a
// leading minus but no plus, no spaces and no trailing characters, so "12a" and " 5" fail.
bool parseLong(std::string_view s, long& v)
{
    if (s.empty())
        return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

long numberOr(std::string_view s, long fallback)
{
    long v;
    return parseLong(s, v) ? v : fallback;
}

// Empty text gives no fields; otherwise every comma splits, so "1,,2" gives three fields with an
// empty middle one and "5," gives "5" and an empty field.
std::vector<std::string> splitFields(std::string_view s)
{
    std::vector<std::string> out;
    if (s.empty())
        return out;
    for (;;) {
        auto comma = s.find(',');
        out.emplace_back(s.substr(0, comma));
        if (comma == std::string_view::npos)
            return out;
        s.remove_prefix(comma + 1);
    }
}

// Builds a reply such as joined('r', {"1", "2"}) = "r1,2~"; with no fields it is just the letter
// and "~".
std::string joined(char kind, const std::vector<std::string>& fields)
{
    std::string s(1, kind);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i)
            s += ',';
        s += fields[i];
    }
    return s + '~';
}

// Turns each number into its decimal text, so texts(3, 0, 0) is {"3", "0", "0"}.
template <typename... T> std::vector<std::string> texts(T... v) { return {std::to_string(v)...}; }

// Lines of a text file split at LF, a trailing CR removed.  A final LF does
// not start another line.
std::optional<std::vector<std::string>> readLines(const std::string& path)
{
    // Gives nullopt only when the file cannot be opened, and errno then tells why, which the
    // caller prints; a read error after opening just ends the data.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return std::nullopt;
    std::string data;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        data.append(buf, n);
    std::fclose(f);
    std::vector<std::string> lines;
    size_t pos = 0;
    // An empty file gives no lines, "a\r\nb" gives "a" and "b", and a lone CR inside a line is
    // kept.
    while (pos < data.size()) {
        size_t lf = data.find('\n', pos);
        std::string line = data.substr(pos, lf == std::string::npos ? std::string::npos : lf - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        if (lf == std::string::npos)
            break;
        pos = lf + 1;
    }
    return lines;
}

// Writes FILE.tmp and renames it over FILE so readers never see half a dump.
void writeBytes(const std::string& path, std::string_view bytes)
{
    // An empty path means the option was not given and nothing is written, which is why setUp,
    // tearDown and saveDirty call this without checking.
    if (path.empty())
        return;
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "kova-sim: cannot write %s: %s\n", tmp.c_str(), std::strerror(errno));
        return;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Failures are only reported; the simulator goes on running with the dump left as it was.
    if (std::fclose(f) != 0 || !written || std::rename(tmp.c_str(), path.c_str()) != 0)
        std::fprintf(stderr, "kova-sim: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
}

// Every line gets LF only, not CR LF, so the dump reads back through readLines unchanged.
void writeLines(const std::string& path, const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + '\n';
    writeBytes(path, text);
}

// Cell values grow by 5 per pressure column and by 2 per row toward low rpm: cell (0, 24) is 10
// and cell (34, 0) is 10 + 170 + 48 = 228.
int defaultCell(int c, int r) { return 10 + 5 * c + 2 * (kRows - 1 - r); }

std::string defaultConfigLine(int i)
{
    static const char* const names[] = {"idle_rpm", "rev_limit", "map_min", "map_max", "tps_min", "tps_max",
                                        "cut_level", "filter",   "gain",    "temp_min", "temp_max", "delay",
                                        "mode",     "boost",     "ramp",    "hyst"};
    // Mixes the index into a few numbers so the lines differ: i = 0 gives "11,7,3", i = 1 gives
    // "rev_limit=74,1,48" and i = 3 gives "t3=38".
    const int a = (i * 37 + 11) % 256, b = (i * 53 + 7) % 256, c = (i * 71 + 3) % 1000;
    if (i % 13 == 5)
        return "label=Map " + std::to_string(i) + ",A";
    switch (i % 4) {
    case 0: return std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
    case 1: return std::string(names[i % 16]) + "=" + std::to_string(c) + "," + std::to_string(i % 7) + "," + std::to_string(a);
    case 2: return std::to_string(c);
    default: return "t" + std::to_string(i) + "=" + std::to_string(b - 128);
    }
}

// Column breakpoints: 20..130 kPa in steps of 5, then 140..250 in steps of 10.
int columnKpa(int c) { return c <= 22 ? 20 + 5 * c : 140 + 10 * (c - 23); }

// The nearest breakpoint by absolute difference; a tie keeps the lower column because only a
// strictly closer one replaces it, so 135 kPa maps to column 22 (130 kPa) rather than 23 (140
// kPa).
int columnFor(double kpa)
{
    int best = 0;
    for (int c = 1; c < kCols; ++c)
        if (std::abs(kpa - columnKpa(c)) < std::abs(kpa - columnKpa(best)))
            best = c;
    return best;
}

// Rows are 300 rpm apart counting down from 7200: 900 rpm gives row 21, 7200 rpm row 0 and 0 rpm
// the last row, 24.
int rowFor(double rpm) { return std::clamp(int(std::lround((7200.0 - rpm) / 300.0)), 0, kRows - 1); }

struct Options {
    // The greeting's three fields are sent as given, without any check of their form.
    std::string link, version = "1.5", serial = "KV000123", period = "500";
    std::string tableIn, tableOut, configIn, configOut, logFile;
    std::optional<std::pair<long, long>> liveCell;
    std::optional<long> liveOut;
    long configLines = kConfigLines;
    long greetingDelay = 0;
    long uploadIdle = 400; // ms without a line that close an upload stopped early; 0: never
    // 0 sends each reply as one piece.
    long chunk = 0;
    // A negative value means replies never stop; the option itself only accepts 0 or more.
    double silentAfter = -1;
    unsigned seed = 1;
    bool exitOnEof = false, reverseColumns = false, noClose = false, silent = false, noGreeting = false;
    bool noise = false, crlf = false;
    bool bootloader = false, refuseProgramming = false;
    std::string flashOut;
};

// A small engine: the throttle wanders, rpm and manifold pressure follow it
// with some lag and jitter, the air temperature drifts slowly.
struct Engine {
    // Starts near idle: 5% throttle, 900 rpm, 30 kPa and 22 degrees.
    double throttle = 5, throttleRate = 0, rpm = 900, kpa = 30, air = 22;

    void step(std::mt19937& rng)
    {
        std::normal_distribution<double> n(0.0, 1.0);
        // The throttle's rate is a decaying random walk; at either bound the throttle is clamped
        // and the rate reversed at half strength, so it bounces off 0 and 100 instead of sticking
        // there.
        throttleRate = 0.9 * throttleRate + n(rng);
        throttle += throttleRate;
        if (throttle < 0 || throttle > 100) {
            throttle = std::clamp(throttle, 0.0, 100.0);
            throttleRate = -0.5 * throttleRate;
        }
        // Each step moves rpm 8% and pressure 10% of the way toward targets set by the throttle,
        // 800 + 64 * throttle rpm (7200 at full throttle) and 25 + 2.25 * throttle kPa (250 at
        // full), with noise added.
        rpm += 0.08 * (800 + 64 * throttle - rpm) + 20 * n(rng);
        rpm = std::clamp(rpm, 0.0, 7200.0);
        kpa += 0.1 * (25 + 2.25 * throttle - kpa) + n(rng);
        kpa = std::clamp(kpa, 20.0, 250.0);
        air += 0.05 * n(rng) + 0.001 * (22 - air);
        air = std::clamp(air, -10.0, 60.0);
    }
    // Maps 10..250 kPa linearly onto 0..5 V: 130 kPa gives 2.5 V, and the 20 kPa floor gives about
    // 0.21 V.
    double mapVolts() const { return std::clamp((kpa - 10) / 240 * 5, 0.0, 5.0); }
};

// A parameter block: "read~" answers the stored fields under the same letter,
// "write" + fields + "~" replaces them.
struct Block {
    // The letter that asks for the values and the letter that replaces them; handle looks up both
    // in blocks_.
    char read, write;
    // Kept as the texts received, except that the air table's write turns some of them into
    // negative degrees.
    std::vector<std::string> values;
};

struct Message {
    std::string text;  // exactly as received
    // The message's first byte, which selects the command.
    char letter = 0;
    std::string body;  // between the letter and "~"
    // The body split at commas by splitFields.
    std::vector<std::string> fields;
};

// ---------------------------------------------------------------------------
// Bootloader mode: the device's serial line also reaches an STK500 programmer
// (protocol version 2) with an ATmega328P behind it.  Every message that
// starts with the STK500 start byte is the programmer's; everything else is
// the device's text.

unsigned char u8(char c) { return static_cast<unsigned char>(c); }

// Every programmer message begins with this byte and carries kStkToken as its fifth byte.
constexpr unsigned char kStkStart = 0x1B;
constexpr unsigned char kStkToken = 0x0E;
constexpr size_t kStkHeader = 5;          // start, sequence, size (2), token
constexpr size_t kStkLongestBody = 275;   // the protocol's longest message
// An answer whose body would be larger cannot be framed, so a read that needs one is refused.
constexpr size_t kStkFrameBody = 0xFFFF;  // what a frame's two size bytes can hold
constexpr size_t kFlashBytes = 32 * 1024; // ATmega328P
constexpr size_t kEepromBytes = 1024;
// How much of the flash the constructor fills with a pattern instead of erased bytes.
constexpr size_t kOldFirmwareBytes = 8 * 1024;

// Command and status codes that Bootloader::command answers; any other command code gets
// StatusUnknown.
enum : unsigned char {
    CmdSignOn = 0x01, CmdSetParameter = 0x02, CmdGetParameter = 0x03, CmdLoadAddress = 0x06,
    CmdEnterProgmode = 0x10, CmdLeaveProgmode = 0x11, CmdChipErase = 0x12, CmdProgramFlash = 0x13,
    CmdReadFlash = 0x14, CmdProgramEeprom = 0x15, CmdReadEeprom = 0x16, CmdProgramFuse = 0x17, CmdReadFuse = 0x18,
    CmdProgramLock = 0x19, CmdReadLock = 0x1A, CmdReadSignature = 0x1B, CmdReadOscCal = 0x1C, CmdSpiMulti = 0x1D,
    StatusOk = 0x00, StatusFailed = 0xC0, StatusChecksumError = 0xC1, StatusUnknown = 0xC9, AnswerChecksumError = 0xB0,
};

// How much of a receive buffer that starts with the start byte one message
// takes: 0 while the message is still incomplete, npos when the bytes cannot
// start a message.
size_t stkMessageLength(std::string_view rx)
{
    // The token is checked as soon as five bytes are there, so a wrong fifth byte rejects the
    // message before its length is looked at.
    if (rx.size() >= 5 && (rx[4] != char(kStkToken)))
        return std::string_view::npos;
    if (rx.size() < kStkHeader)
        return 0;
    // The body size is big-endian in bytes 2 and 3; a whole message is header, body and one
    // checksum byte, so a one-byte body as in 1B 01 00 01 0E xx cs takes 7 bytes.
    const size_t body = size_t(u8(rx[2])) << 8 | u8(rx[3]);
    if (body == 0 || body > kStkLongestBody)
        return std::string_view::npos;
    return rx.size() >= kStkHeader + body + 1 ? kStkHeader + body + 1 : 0;
}

std::string stkFrame(unsigned char sequence, const std::string& body)
{
    // The size goes high byte first, the same layout stkMessageLength reads.
    std::string frame{char(kStkStart), char(sequence), char(body.size() >> 8), char(body.size() & 0xFF),
                      char(kStkToken)};
    frame += body;
    // The checksum is the XOR of every byte before it, so the XOR of a whole correct frame is 0,
    // which is what Bootloader::answer tests.
    char sum = 0;
    for (char c : frame)
        sum ^= c;
    return frame + sum;
}

// Holds the simulated chip's memories, fuses, lock byte and programmer parameters across messages;
// answer checks and unframes one message, and command acts on its body.
class Bootloader {
public:
    // Flash and EEPROM start erased, as all 0xFF bytes.
    explicit Bootloader(bool refuse) : refuse_(refuse), flash_(kFlashBytes, '\xff'), eeprom_(kEepromBytes, '\xff')
    {
        // The old firmware the update replaces.
        for (size_t i = 0; i < kOldFirmwareBytes; ++i)
            flash_[i] = char((i * 7 + 3) & 0xFF);
    }
    // The answer to one whole message, framed.
    std::string answer(std::string_view message);
    const std::string& flash() const { return flash_; }
    bool flashChanged() const { return flashChanged_; }
    // Called after the flash has been dumped, so the next dump happens only after another change.
    void flashSaved() { flashChanged_ = false; }

private:
    std::string command(std::string_view body);
    unsigned char ispByte(const std::string_view instruction) const;
    // Everything from entering programming mode up to the SPI pass-through counts, except leaving
    // programming mode; sign-on, parameters and address loading stay outside it.
    static bool programming(unsigned char cmd) { return cmd >= CmdEnterProgmode && cmd <= CmdSpiMulti && cmd != CmdLeaveProgmode; }

    bool refuse_;
    std::string flash_, eeprom_;
    // Indexed by the parameter byte itself; a 0 here reads back as the default listed under
    // CmdGetParameter, so a parameter set to 0 also reads as its default.
    unsigned char parameters_[256] = {};
    unsigned char lowFuse_ = 0xFF, highFuse_ = 0xDA, extFuse_ = 0xFD, lock_ = 0xFF;
    size_t address_ = 0; // in words for the flash, in bytes for the EEPROM
    bool flashChanged_ = false;
};

std::string Bootloader::answer(std::string_view message)
{
    // The message is whole by stkMessageLength, so it has at least the header, one body byte and
    // the checksum; the answer reuses the request's sequence number.
    const unsigned char sequence = u8(message[1]);
    char sum = 0;
    for (char c : message)
        sum ^= c;
    // A bad checksum is answered with its own error frame and the message is not acted on.
    if (sum != 0) {
        diag("stk500: checksum error");
        return stkFrame(sequence, {char(AnswerChecksumError), char(StatusChecksumError)});
    }
    // Drops the five header bytes and the trailing checksum.
    const std::string_view body = message.substr(kStkHeader, message.size() - kStkHeader - 1);
    diag("stk500 <- %s", shown(body).c_str());
    std::string reply = command(body);
    diag("stk500 -> %s", shown(reply).c_str());
    return stkFrame(sequence, reply);
}

// The byte an ISP instruction clocks out in its last position.
unsigned char Bootloader::ispByte(const std::string_view in) const
{
    // An instruction shorter than four bytes yields 0.
    if (in.size() < 4)
        return 0;
    const unsigned char op = u8(in[0]), second = u8(in[1]), third = u8(in[2]);
    static const unsigned char signature[3] = {0x1E, 0x95, 0x0F};
    // Bytes 1 and 2 of the instruction form the address, high byte first.
    const size_t word = size_t(second) << 8 | third;
    switch (op) {
    // The third byte's low two bits pick the signature byte; 3 gives the same byte as 2.
    case 0x30: return signature[std::min(third & 3, 2)];
    case 0x38: return 0x9A; // calibration byte
    case 0x50: return second == 0x08 ? extFuse_ : lowFuse_;
    case 0x58: return second == 0x08 ? highFuse_ : lock_;
    // 0x20 reads a flash word's low byte and 0x28 its high byte, the word address doubled into a
    // byte offset and wrapped at the flash size; 0xA0 reads the EEPROM at the address wrapped at
    // its size.
    case 0x20: return u8(flash_[(word * 2) % kFlashBytes]);
    case 0x28: return u8(flash_[(word * 2 + 1) % kFlashBytes]);
    case 0xA0: return u8(eeprom_[word % kEepromBytes]);
    default: return 0;
    }
}

std::string Bootloader::command(std::string_view body)
{
    const unsigned char cmd = u8(body[0]);
    // ok builds the usual answer: the command byte, StatusOk and any data.
    auto ok = [cmd](std::string data = {}) { return std::string{char(cmd), char(StatusOk)} + data; };
    // at reads a body byte and gives 0 past the end, so short bodies act as if padded with zeros.
    auto at = [&body](size_t i) { return i < body.size() ? u8(body[i]) : 0; };
    // With --refuse-programming each programming command fails before it changes anything.
    if (refuse_ && programming(cmd))
        return {char(cmd), char(StatusFailed)};
    switch (cmd) {
    case CmdSignOn: return ok(std::string("\x08" "STK500_2"));
    case CmdSetParameter:
        // Stores any parameter number, defined by the protocol or not.
        parameters_[at(1)] = at(2);
        return ok();
    case CmdGetParameter: {
        static const std::pair<unsigned char, unsigned char> defaults[] = {
            {0x90, 2}, {0x91, 2}, {0x92, 0x0A}, {0x94, 50}, {0x95, 50}, {0x98, 1}, {0x9A, 0xFF}};
        unsigned char value = parameters_[at(1)];
        for (auto [param, fallback] : defaults)
            if (param == at(1) && value == 0)
                value = fallback;
        return ok(std::string(1, char(value)));
    }
    case CmdLoadAddress:
        // The address comes from body bytes 2 to 4, high byte first; the body's second byte is not
        // used.
        address_ = size_t(at(2)) << 16 | size_t(at(3)) << 8 | at(4);
        return ok();
    case CmdEnterProgmode:
    case CmdLeaveProgmode: return ok();
    case CmdChipErase:
        // An erase returns flash and EEPROM to 0xFF and unlocks, and counts as a flash change so
        // the dump is written.
        std::fill(flash_.begin(), flash_.end(), '\xff');
        std::fill(eeprom_.begin(), eeprom_.end(), '\xff');
        lock_ = 0xFF;
        flashChanged_ = true;
        return ok();
    case CmdProgramFlash:
    case CmdProgramEeprom: {
        // The byte count comes from body bytes 1 and 2, and the data begins at body byte 10.
        const size_t count = size_t(at(1)) << 8 | at(2);
        if (body.size() < 10 + count)
            return {char(cmd), char(StatusFailed)};
        std::string& memory = cmd == CmdProgramFlash ? flash_ : eeprom_;
        // The flash address counts words, so it is doubled into bytes; the EEPROM address already
        // counts bytes.
        const size_t start = cmd == CmdProgramFlash ? address_ * 2 : address_;
        // Flash cells only lose bits until the next erase.
        for (size_t i = 0; i < count; ++i) {
            char& cell = memory[(start + i) % memory.size()];
            // For example 0x0F written over 0xF0 leaves 0x00; an EEPROM byte is replaced outright,
            // and both memories wrap at their end.
            cell = cmd == CmdProgramFlash ? char(cell & body[10 + i]) : body[10 + i];
        }
        // The address moves past what was written, in the memory's own unit, so consecutive blocks
        // follow each other without a new CmdLoadAddress; an odd flash count advances by its whole
        // words only.
        address_ += cmd == CmdProgramFlash ? count / 2 : count;
        flashChanged_ = flashChanged_ || cmd == CmdProgramFlash;
        return ok();
    }
    case CmdReadFlash:
    case CmdReadEeprom: {
        const size_t count = size_t(at(1)) << 8 | at(2);
        // The answer carries the command, two status bytes and the data.
        if (count + 3 > kStkFrameBody) {
            diag("stk500: a read of %zu bytes fits no message", count);
            return {char(cmd), char(StatusFailed)};
        }
        const std::string& memory = cmd == CmdReadFlash ? flash_ : eeprom_;
        const size_t start = cmd == CmdReadFlash ? address_ * 2 : address_;
        std::string data;
        for (size_t i = 0; i < count; ++i)
            data += memory[(start + i) % memory.size()];
        address_ += cmd == CmdReadFlash ? count / 2 : count;
        // The data is followed by a second StatusOk.
        return ok(data + char(StatusOk));
    }
    case CmdProgramFuse:
    case CmdProgramLock: {
        // The second ISP byte picks the fuse, 0xA0 low, 0xA8 high and any other value the extended
        // fuse; the new value is the fourth ISP byte.
        const unsigned char second = at(2), value = at(4);
        if (cmd == CmdProgramLock)
            lock_ = value;
        else
            (second == 0xA0 ? lowFuse_ : second == 0xA8 ? highFuse_ : extFuse_) = value;
        return ok(std::string(1, char(StatusOk)));
    }
    case CmdReadFuse:
    case CmdReadLock:
    case CmdReadSignature:
    case CmdReadOscCal:
        // The ISP instruction starts at the body's third byte; the answer carries its result and a
        // closing StatusOk.
        return ok(std::string{char(ispByte(body.substr(std::min<size_t>(2, body.size())))), char(StatusOk)});
    case CmdSpiMulti: {
        // Body byte 2 says how many bytes to answer and byte 3 from which position of the
        // clocked-out bytes; the instruction to send starts at byte 4.
        const size_t rxCount = at(2), rxStart = at(3);
        const std::string_view tx = body.substr(std::min<size_t>(4, body.size()));
        // The target echoes the instruction one byte late and clocks out its result last.
        std::string clocked(std::max(tx.size(), size_t(4)), '\0');
        for (size_t i = 1; i < tx.size() && i < 3; ++i)
            clocked[i] = tx[i - 1];
        // Example: sending 30 00 00 00 with start 3 and count 1 clocks out 00 30 00 1E, so the
        // answer's one byte is 0x1E, the first signature byte; positions past the fourth give 0.
        clocked[3] = char(ispByte(tx));
        std::string rx;
        for (size_t i = 0; i < rxCount; ++i)
            rx += rxStart + i < clocked.size() ? clocked[rxStart + i] : '\0';
        return ok(rx + char(StatusOk));
    }
    default:
        diag("stk500: unknown command 0x%02x", cmd);
        return {char(cmd), char(StatusUnknown)};
    }
}
// ---------------------------------------------------------------------------

class Simulator {
public:
    // The generator is seeded from --seed, so runs with the same seed draw the same random numbers
    // in the same order.
    explicit Simulator(Options o) : opt_(std::move(o)), rng_(opt_.seed) {}
    int run();

private:
    // A piece of output waiting in outbox_ until its due time.
    struct Piece {
        TimePoint due;
        std::string bytes;
    };

    bool setUp();
    void tearDown();
    void readMaster();
    void parse(bool idle);
    void handle(const std::string& text);
    void reply(std::string r);
    void send(const std::string& bytes);
    void flush(TimePoint now, bool& blocked);
    void tick(TimePoint now);
    void saveDirty();
    enum class Stk { None, Incomplete, Taken };
    Stk takeStkMessage(bool idle);

    // Expects a block with that read letter; the letters passed here, 'g', 'b' and 'l', are all in
    // setUp's list.
    Block& block(char read) { return *std::find_if(blocks_.begin(), blocks_.end(), [read](auto& b) { return b.read == read; }); }
    // The block's i-th value as a number, or fallback when it is not a plain integer.
    long setting(char read, size_t i, long fallback) { return numberOr(block(read).values.at(i), fallback); }
    // For example "q1.5,KV000123,500~" with the default options.
    std::string greetingText() const { return "q" + opt_.version + "," + opt_.serial + "," + opt_.period + "~"; }

    // Command handlers.
    void greeting(const Message&);
    void liveData(const Message&);
    void writeCell(const Message&);
    void writeColumn(const Message&);
    void readTable(const Message&);
    void readConfig(const Message&);
    void uploadLine(const Message&);
    void mapSensor(const Message&);
    void throttleSensor(const Message&);
    void airSensor(const Message&);
    static void storeAirDegrees(std::vector<std::string>& values);

    Options opt_;
    std::mt19937 rng_;
    Engine engine_;
    // -1 means not open; tearDown closes only what was opened.
    int master_ = -1, slave_ = -1, logFd_ = -1;
    // rx_ holds received bytes not yet cut into messages.
    std::string slavePath_, rx_;
    // lastRx_ is when bytes last arrived, for the idle cut of service messages; nextStep_ is when
    // the engine steps next.
    TimePoint start_, lastRx_, nextStep_;
    std::vector<std::string> table_;   // index c * kRows + r
    std::vector<std::string> config_;  // kConfigLines lines
    std::vector<Block> blocks_;
    // Output waiting to be written to the master, in order, each piece with its due time.
    std::deque<Piece> outbox_;
    // The due times of delayed greeting answers, one per greeting received.
    std::deque<TimePoint> greetings_;
    // When an upload that stopped early is closed with "c~"; empty while none is pending.
    std::optional<TimePoint> uploadClose_;
    // Set by table or configuration writes and cleared by saveDirty after the dump.
    bool tableDirty_ = false, configDirty_ = false;
    // Present only in bootloader mode; parse hands programmer messages to it.
    std::optional<Bootloader> boot_;
};

bool Simulator::setUp()
{
    // Every cell starts at its default and a --table-in file then replaces cells in order, so a
    // short file leaves the rest at defaults and lines past 875 are ignored, with only a
    // diagnostic about the count.
    table_.resize(kCells);
    for (int c = 0; c < kCols; ++c)
        for (int r = 0; r < kRows; ++r)
            table_[c * kRows + r] = std::to_string(defaultCell(c, r));
    if (!opt_.tableIn.empty()) {
        auto lines = readLines(opt_.tableIn);
        if (!lines) {
            std::fprintf(stderr, "kova-sim: cannot read %s: %s\n", opt_.tableIn.c_str(), std::strerror(errno));
            return false;
        }
        if (lines->size() != size_t(kCells))
            diag("%s has %zu lines, expected %d", opt_.tableIn.c_str(), lines->size(), kCells);
        std::copy_n(lines->begin(), std::min(lines->size(), size_t(kCells)), table_.begin());
    }
    // The configuration is filled the same way: 130 default lines, then as many lines from
    // --config-in as fit.
    for (int i = 0; i < kConfigLines; ++i)
        config_.push_back(defaultConfigLine(i));
    if (!opt_.configIn.empty()) {
        auto lines = readLines(opt_.configIn);
        if (!lines) {
            std::fprintf(stderr, "kova-sim: cannot read %s: %s\n", opt_.configIn.c_str(), std::strerror(errno));
            return false;
        }
        if (lines->size() != size_t(kConfigLines))
            diag("%s has %zu lines, expected %d", opt_.configIn.c_str(), lines->size(), kConfigLines);
        std::copy_n(lines->begin(), std::min(lines->size(), size_t(kConfigLines)), config_.begin());
    }

    // MAP block: noise filter, correction, direction, noise cycles, simple MPX,
    // then the 17-row kPa table.
    std::vector<std::string> sensorMap = texts(10, 0, 1, 20, 0), airTemps;
    // 17 points 5/16 V apart: the kPa table runs 10, 25 ... 250 and the air table from 120 down to
    // -40 degrees.
    for (int k = 0; k < 17; ++k) {
        sensorMap.push_back(std::to_string(10 + 15 * k));   // kPa at 0, 5/16, ... 5 V
        airTemps.push_back(std::to_string(120 - 10 * k));   // deg C at 0 .. 5 V
    }
    // Each block pairs its read and write letters with its initial values; a write must carry
    // exactly as many fields as the block has values.
    blocks_ = {
        {'g', 'i', texts(500, 1, 1, 2, 1, 0, 0, 0)},  // delay, pin 3/5/7/9 modes, out cut, air/TPS correction
        {'d', 'u', texts(3, 0, 0)},                   // noise filter, correction, direction
        {'n', 't', texts(5, 20, 1)},
        {'m', 'y', sensorMap},                        // MAP sensor settings + table
        {'l', 'o', texts(20, 235)},                   // throttle min/max points
        {'j', 'p', airTemps},                         // air sensor table
        {'b', 'w', texts(200)},                       // output cut limit: OUT level in points (0..255 = 0..5 V)
    };

    if (!opt_.logFile.empty()) {
        // Opened for appending, so several runs add to one log.
        logFd_ = ::open(opt_.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (logFd_ < 0) {
            std::fprintf(stderr, "kova-sim: cannot open %s: %s\n", opt_.logFile.c_str(), std::strerror(errno));
            return false;
        }
    }

    // posix_openpt, grantpt and unlockpt give a pty whose slave side can be opened by path, and
    // ptsname gives that path.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0 || !::ptsname(master_)) {
        std::fprintf(stderr, "kova-sim: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
        return false;
    }
    // ptsname's buffer may be reused by later calls, so the path is copied at once; the master is
    // then made non-blocking so readMaster can drain it and flush can stop at a full buffer.
    slavePath_ = ::ptsname(master_);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    // Keep our own handle on the port so the application may close and
    // reopen it without the master seeing a hangup.
    slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        std::fprintf(stderr, "kova-sim: cannot open %s: %s\n", slavePath_.c_str(), std::strerror(errno));
        return false;
    }
    // The port is set raw at 115200 baud so no line discipline changes the bytes between the two
    // sides.
    termios tio{};
    if (::tcgetattr(slave_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetispeed(&tio, B115200);
        ::cfsetospeed(&tio, B115200);
        ::tcsetattr(slave_, TCSANOW, &tio);
    }

    if (!opt_.link.empty()) {
        struct stat st;
        // Only an existing symbolic link is replaced; any other file at that path makes symlink
        // fail and setUp stop.
        if (::lstat(opt_.link.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            ::unlink(opt_.link.c_str());
        if (::symlink(slavePath_.c_str(), opt_.link.c_str()) != 0) {
            std::fprintf(stderr, "kova-sim: cannot link %s: %s\n", opt_.link.c_str(), std::strerror(errno));
            // Cleared so that tearDown does not treat the path as its own link.
            opt_.link.clear();
            return false;
        }
    }

    // The first dumps are written at once, so the output files exist before any command arrives.
    writeLines(opt_.tableOut, table_);
    writeLines(opt_.configOut, config_);
    if (opt_.bootloader) {
        boot_.emplace(opt_.refuseProgramming);
        writeBytes(opt_.flashOut, boot_->flash());
    }
    return true;
}

void Simulator::tearDown()
{
    // Also runs after a failed setUp, where some descriptors may still be -1.
    saveDirty();
    writeLines(opt_.tableOut, table_);
    writeLines(opt_.configOut, config_);
    if (boot_)
        writeBytes(opt_.flashOut, boot_->flash());
    if (!opt_.link.empty()) {
        // Only remove the link if it is still ours.
        char target[4096];
        ssize_t n = ::readlink(opt_.link.c_str(), target, sizeof target - 1);
        // Another run may have pointed the link at its own port meanwhile; then it is left alone.
        if (n >= 0 && std::string_view(target, size_t(n)) == slavePath_)
            ::unlink(opt_.link.c_str());
    }
    for (int fd : {logFd_, slave_, master_})
        if (fd >= 0)
            ::close(fd);
}

int Simulator::run()
{
    if (!setUp()) {
        tearDown();
        return 1;
    }
    // The first stdout line is the port to open, the link when one was made; fflush sends it at
    // once even when stdout is a pipe.
    std::printf("%s\n", (opt_.link.empty() ? slavePath_ : opt_.link).c_str());
    std::fflush(stdout);
    diag("port %s (slave %s)", (opt_.link.empty() ? slavePath_ : opt_.link).c_str(), slavePath_.c_str());

    start_ = lastRx_ = nextStep_ = Clock::now();
    // stdin is watched only with --exit-on-eof; poll then gets two descriptors instead of one.
    bool stdinOpen = opt_.exitOnEof;
    while (!g_stop) {
        TimePoint now = Clock::now();
        // Each pass first advances time-driven work, then writes what is due and saves changed
        // dumps, and only then waits.
        tick(now);
        bool blocked = false;
        flush(now, blocked);
        saveDirty();

        auto timeout = kLoopTick;
        // With output pending and not blocked, poll waits only until the first piece is due,
        // between 1 and 10 ms; while blocked it waits for POLLOUT instead.
        if (!outbox_.empty() && !blocked)
            timeout = std::clamp(std::chrono::ceil<milliseconds>(outbox_.front().due - now), milliseconds(1), kLoopTick);
        pollfd fds[2] = {{master_, short(POLLIN | (blocked ? POLLOUT : 0)), 0}, {STDIN_FILENO, POLLIN, 0}};
        // An interrupted poll goes straight back to the loop test, so a signal that set g_stop
        // ends the loop promptly.
        int n = ::poll(fds, stdinOpen ? 2 : 1, int(timeout.count()));
        if (n < 0) {
            if (errno != EINTR) {
                std::fprintf(stderr, "kova-sim: poll: %s\n", std::strerror(errno));
                break;
            }
            continue;
        }
        if (fds[0].revents & POLLIN)
            readMaster();
        else if (fds[0].revents & (POLLHUP | POLLERR))
            ::usleep(10000);  // nobody on the port side; wait for it
        // Input on stdin is read and thrown away; only end of file or a read error stops the
        // simulator.
        if (stdinOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[512];
            ssize_t r = ::read(STDIN_FILENO, buf, sizeof buf);
            if (r == 0 || (r < 0 && errno != EINTR && errno != EAGAIN)) {
                diag("stdin closed, stopping");
                break;
            }
        }
    }
    diag("stopping");
    tearDown();
    return 0;
}

void Simulator::readMaster()
{
    char buf[4096];
    for (;;) {
        // Reads until the master has nothing more, so one call takes everything that has arrived.
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            rx_.append(buf, size_t(n));
            lastRx_ = Clock::now();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // EIO also ends the drain, after a short pause so the loop does not spin on it.
        if (n < 0 && errno == EIO)
            ::usleep(10000);
        break;
    }
    // Parsing without idle never cuts a service message at the buffer's end, since more digits may
    // still come.
    parse(false);
}

// Cuts complete messages off the receive buffer.  Ordinary messages end with
// "~"; a service message "!" + digits and commas ends at the first other byte,
// or, with idle set, at the end of the buffer.
void Simulator::parse(bool idle)
{
    for (;;) {
        // Whitespace between messages is dropped, including CR LF after a message.
        size_t begin = rx_.find_first_not_of(" \t\r\n");
        if (begin == std::string::npos) {
            rx_.clear();
            return;
        }
        rx_.erase(0, begin);
        // In bootloader mode a programmer message at the front is answered first; an incomplete
        // one stops parsing until more bytes come.
        if (boot_) {
            const Stk taken = takeStkMessage(idle);
            if (taken == Stk::Incomplete)
                return;
            if (taken == Stk::Taken)
                continue;
        }
        size_t end;
        if (rx_[0] == '!') {
            // The byte that ends a service message stays in the buffer and starts the next
            // message: "!12,3a~" yields "!12,3" and then "a~".
            end = rx_.find_first_not_of("0123456789,", 1);
            if (end == std::string::npos) {
                if (!idle)
                    return;
                end = rx_.size();
            }
        } else {
            // A text message runs up to and including the first "~"; without one, parsing waits
            // for more bytes.
            end = rx_.find('~');
            if (end == std::string::npos)
                return;
            ++end;
        }
        std::string text = rx_.substr(0, end);
        rx_.erase(0, end);
        handle(text);
    }
}

// Bootloader mode: answers a programmer's message at the front of the
// receive buffer.  Bytes before its start byte that make no text message are
// dropped, and so is a start byte that begins no message.
Simulator::Stk Simulator::takeStkMessage(bool idle)
{
    const size_t start = rx_.find(char(kStkStart));
    if (start == std::string::npos)
        return Stk::None;
    if (start > 0) {
        // If a "~" comes before the start byte, parse handles the text message ahead of it first
        // and looks at the start byte again on a later pass.
        const size_t tilde = rx_.find('~');
        if (tilde < start)
            return Stk::None;
        diag("stk500: dropped %s", shown(rx_.substr(0, start)).c_str());
        rx_.erase(0, start);
    }
    const size_t length = stkMessageLength(rx_);
    // A start byte that cannot begin a message, or one still incomplete once the line has gone
    // idle, is dropped alone, so the bytes after it are parsed again.
    if (length == std::string_view::npos || (length == 0 && idle)) {
        diag("stk500: dropped a start byte");
        rx_.erase(0, 1);
        return Stk::Taken;
    }
    if (length == 0)
        return Stk::Incomplete;
    // The answer is queued as is, without the silence, CR LF or noise options that reply applies.
    send(boot_->answer(std::string_view(rx_).substr(0, length)));
    rx_.erase(0, length);
    // The flash dump follows every change at once, not only at exit.
    if (boot_->flashChanged()) {
        writeBytes(opt_.flashOut, boot_->flash());
        boot_->flashSaved();
    }
    return Stk::Taken;
}

void Simulator::handle(const std::string& text)
{
    // Every message is logged as received, one per line, service and unknown ones included.
    if (logFd_ >= 0) {
        std::string line = text + '\n';
        if (::write(logFd_, line.data(), line.size()) < 0)
            diag("log write failed: %s", std::strerror(errno));
    }
    diag("<- %s", shown(text).c_str());
    if (text[0] == '!') {
        diag("service message ignored");
        return;
    }
    // A bare "~" or any other one-byte text has no letter and body to act on.
    if (text.size() < 2) {
        diag("empty message ignored");
        return;
    }
    Message m;
    m.text = text;
    m.letter = text[0];
    // The body leaves out the letter and the closing "~".
    m.body = text.substr(1, text.size() - 2);
    m.fields = splitFields(m.body);

    struct Command {
        char letter;
        int fields;
        void (Simulator::*run)(const Message&);
    };
    // Searched in order and the first match wins; one letter can name two commands told apart by
    // field count, so "s~" is the greeting and "s" with 26 fields writes a column.
    static const Command commands[] = {
        {'s', 0, &Simulator::greeting},
        {'s', 1 + kRows, &Simulator::writeColumn},
        {'a', 0, &Simulator::liveData},
        {'a', 3, &Simulator::writeCell},
        {'f', 0, &Simulator::readTable},
        {'z', 0, &Simulator::readConfig},
        {'c', kAnyFields, &Simulator::uploadLine},
        {'v', 0, &Simulator::mapSensor},
        {'k', 0, &Simulator::throttleSensor},
        {'h', 0, &Simulator::airSensor},
    };
    for (const auto& cmd : commands) {
        if (cmd.letter == m.letter && (cmd.fields == kAnyFields || size_t(cmd.fields) == m.fields.size())) {
            (this->*cmd.run)(m);
            return;
        }
    }
    // Any other letter goes to the blocks: a read letter with no fields gets the stored values
    // back under the same letter, and a write letter with the block's field count replaces them
    // without an answer; a write with the wrong count is not understood.
    for (auto& b : blocks_) {
        if (b.read == m.letter && m.fields.empty()) {
            reply(joined(b.read, b.values));
            return;
        }
        if (b.write == m.letter && m.fields.size() == b.values.size()) {
            b.values = m.fields;
            // 'p' is the air table's write letter.
            if (b.write == 'p')
                storeAirDegrees(b.values);
            return;
        }
    }
    diag("not understood: %s", shown(text).c_str());
}

void Simulator::reply(std::string r)
{
    // --silent drops every reply, and --silent-after drops those from that many seconds after
    // start; a dropped reply gets no CR LF or noise.
    if (opt_.silent ||
        (opt_.silentAfter >= 0 && Clock::now() - start_ >= std::chrono::duration<double>(opt_.silentAfter))) {
        diag("(silent) %s", shown(r).c_str());
        return;
    }
    diag("-> %s", shown(r).c_str());
    if (opt_.crlf)
        r += "\r\n";
    if (opt_.noise) {
        std::uniform_int_distribution<int> count(1, 8), byte(0, 255);
        // The noise bytes are never "~", the byte that ends a message.
        for (int n = count(rng_); n > 0;) {
            int b = byte(rng_);
            if (b != '~') {
                r += char(b);
                --n;
            }
        }
    }
    send(r);
}

// Queues bytes for the master.  With --chunk each piece waits a little after
// the one before it.
void Simulator::send(const std::string& bytes)
{
    // Without --chunk the whole reply is one piece.
    const size_t step = opt_.chunk > 0 ? size_t(opt_.chunk) : bytes.size();
    for (size_t pos = 0; pos < bytes.size(); pos += step) {
        TimePoint due = Clock::now();
        // A piece is never due before the one queued ahead of it, so output keeps its order even
        // across replies.
        if (!outbox_.empty())
            due = std::max(due, outbox_.back().due + (opt_.chunk > 0 ? kChunkGap : milliseconds(0)));
        outbox_.push_back({due, bytes.substr(pos, step)});
    }
}

void Simulator::flush(TimePoint now, bool& blocked)
{
    while (!outbox_.empty() && outbox_.front().due <= now) {
        auto& piece = outbox_.front();
        // A partial write keeps the unwritten rest at the front and marks the loop blocked, so it
        // waits until the master takes more; EAGAIN does the same.
        ssize_t n = ::write(master_, piece.bytes.data(), piece.bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Other errors are reported and also treated as blocked, so the piece is tried again
            // on a later pass.
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                diag("write: %s", std::strerror(errno));
            blocked = true;
            return;
        }
        piece.bytes.erase(0, size_t(n));
        if (!piece.bytes.empty()) {
            blocked = true;
            return;
        }
        outbox_.pop_front();
    }
}

void Simulator::tick(TimePoint now)
{
    // After a stall of over a second the engine skips ahead instead of running every missed step;
    // otherwise each missed 50 ms is one step.
    if (now - nextStep_ > std::chrono::seconds(1))
        nextStep_ = now;
    for (; nextStep_ <= now; nextStep_ += kEngineStep)
        engine_.step(rng_);
    // Delayed greetings whose time has come are answered in order.
    while (!greetings_.empty() && greetings_.front() <= now) {
        greetings_.pop_front();
        reply(greetingText());
    }
    if (uploadClose_ && *uploadClose_ <= now) {
        uploadClose_.reset();
        diag("upload idle, closing it");
        reply("c~");
    }
    // A service message still open after 50 ms without new bytes is cut at the end of the buffer.
    if (!rx_.empty() && now - lastRx_ >= kServiceIdle)
        parse(true);
}

void Simulator::saveDirty()
{
    // Only the dumps that changed are rewritten.
    if (tableDirty_)
        writeLines(opt_.tableOut, table_);
    if (configDirty_)
        writeLines(opt_.configOut, config_);
    tableDirty_ = configDirty_ = false;
}

void Simulator::greeting(const Message&)
{
    if (opt_.noGreeting)
        return;
    // Each greeting gets its own delayed answer, so two greetings within the delay give two
    // answers.
    if (opt_.greetingDelay > 0)
        greetings_.push_back(Clock::now() + milliseconds(opt_.greetingDelay));
    else
        reply(greetingText());
}

void Simulator::liveData(const Message&)
{
    const Engine& e = engine_;
    // The cell follows the engine's pressure and rpm unless --live-cell names one; a cell outside
    // the table reports 0, and --live-out replaces the table's value.
    long col = columnFor(e.kpa), row = rowFor(e.rpm);
    if (opt_.liveCell)
        col = opt_.liveCell->first, row = opt_.liveCell->second;
    long out = 0;
    if (col >= 0 && col < kCols && row >= 0 && row < kRows)
        out = std::clamp(numberOr(table_[col * kRows + row], 0), 0L, 255L);
    if (opt_.liveOut)
        out = *opt_.liveOut;

    // The 'g' block's seventh and eighth values switch the air and throttle corrections.
    const bool airCorrection = setting('g', 6, 0) == 1, tpsCorrection = setting('g', 7, 0) == 1;
    double factor = 1.0;
    // Example: at 10 degrees the air factor is 1 + 0.004 * 10 = 1.04, and at 70% throttle the
    // throttle factor is 1.02, so a table value of 100 becomes 106.
    if (airCorrection)
        factor *= 1.0 + 0.004 * (20.0 - e.air);
    if (tpsCorrection)
        factor *= 1.0 + 0.001 * (e.throttle - 50.0);
    const long corrected = std::clamp(std::lround(double(out) * factor), 0L, 255L);
    // The output cut caps the OUT signal at its level, in points of 0..5 V.
    long outPoints = corrected;
    // With the 'g' block's sixth value at 1, the level in the 'b' block caps the output points.
    if (setting('g', 5, 0) == 1)
        outPoints = std::min(outPoints, std::clamp(setting('b', 0, 255), 0L, 255L));
    // 255 points is 5000 mV: 200 points gives 200 * 5000 / 255 = 3921 mV in integer arithmetic.
    const long outMv = outPoints * 5000 / 255;

    // Fields in order: kPa, MAP voltage in mV, rpm, table value, corrected value, column, row,
    // throttle percent, a constant 0, whether any correction is on, output in mV and air
    // temperature.
    reply(joined('r', texts(std::lround(e.kpa), std::lround(e.mapVolts() * 1000), std::lround(e.rpm), out, corrected,
                            col, row, std::lround(e.throttle), 0, int(airCorrection || tpsCorrection), outMv,
                            std::lround(e.air))));
}

void Simulator::writeCell(const Message& m)
{
    long c, r;
    // Field 0 is the column and field 1 the row; the value in field 2 is stored as text without
    // any check.
    if (!parseLong(m.fields[0], c) || !parseLong(m.fields[1], r)) {
        diag("not understood: %s", shown(m.text).c_str());
        return;
    }
    if (c < 0 || c >= kCols || r < 0 || r >= kRows) {
        diag("cell %ld,%ld is outside the table", c, r);
        return;
    }
    table_[c * kRows + r] = m.fields[2];
    tableDirty_ = true;
}

void Simulator::writeColumn(const Message& m)
{
    long n;
    // The column number counts from 1, so "s1,..." writes column 0; the 25 cells follow it in row
    // order.
    if (!parseLong(m.fields[0], n) || n < 1 || n > kCols) {
        diag("column number %s out of range", shown(m.fields[0]).c_str());
        return;
    }
    std::copy(m.fields.begin() + 1, m.fields.end(), table_.begin() + (n - 1) * kRows);
    tableDirty_ = true;
}

void Simulator::readTable(const Message&)
{
    for (int i = 0; i < kCols; ++i) {
        // With --columns-out-of-order the columns go out from last to first, each still led by its
        // own 0-based number.
        const int c = opt_.reverseColumns ? kCols - 1 - i : i;
        std::vector<std::string> fields{std::to_string(c)};
        fields.insert(fields.end(), table_.begin() + c * kRows, table_.begin() + (c + 1) * kRows);
        reply(joined('e', fields));
    }
}

void Simulator::readConfig(const Message&)
{
    // --config-lines may ask for more lines than are stored, and those come from
    // defaultConfigLine; a smaller count stops early.
    for (long i = 0; i < opt_.configLines; ++i)
        reply("z" + (i < kConfigLines ? config_[i] : defaultConfigLine(int(i))) + "~");
    if (!opt_.noClose)
        reply("x~");
}

void Simulator::uploadLine(const Message& m)
{
    const size_t comma = m.body.find(',');
    long i;
    if (!parseLong(std::string_view(m.body).substr(0, comma), i)) {
        diag("not understood: %s", shown(m.text).c_str());
        return;
    }
    if (i < 0 || i >= kConfigLines) {
        diag("configuration line %ld is out of range", i);
        return;
    }
    config_[i] = comma == std::string::npos ? std::string() : m.body.substr(comma + 1);
    configDirty_ = true;
    // Each line restarts the idle timeout; the last line, 129, closes the upload at once instead.
    uploadClose_.reset();
    if (opt_.noClose)
        return;
    if (i == kConfigLines - 1)
        reply("c~");
    else if (opt_.uploadIdle > 0)
        uploadClose_ = Clock::now() + milliseconds(opt_.uploadIdle);
}

void Simulator::mapSensor(const Message&)
{
    const double volts = engine_.mapVolts();
    // Example: 2.5 V gives 250 and 1 + 8 = 9, the second number running from 1 at 0 V to 17 at 5
    // V.
    reply(joined('v', texts(std::lround(volts * 100), 1 + std::lround(volts / 5 * 16))));
}

void Simulator::throttleSensor(const Message&)
{
    const long lo = setting('l', 0, 20), hi = setting('l', 1, 235);
    // Example with the default points 20 and 235: 50% throttle gives 20 + lround(107.5) = 128
    // points.
    const long points = std::clamp(lo + std::lround(engine_.throttle / 100 * double(hi - lo)), 0L, 255L);
    reply(joined('k', texts(std::lround(engine_.throttle), points))); // percent, then raw points
}

// The air table's save carries a negative temperature n as n + 255 (-1 as
// 254, -100 as 155); the device keeps degrees, which its read sends back.
void Simulator::storeAirDegrees(std::vector<std::string>& values)
{
    for (auto& v : values) {
        const long n = numberOr(v, 0);
        // Only a plain integer text in 155..254 is changed; "0200" or "200 " stays as sent,
        // because its number printed back differs from the text.
        if (std::to_string(n) == v && n >= 155 && n <= 254)
            v = std::to_string(n - 255);
    }
}

void Simulator::airSensor(const Message&)
{
    // Example: 20 degrees gives a span of 100, answered as lround(312.5) = 313 and 1 + 10 = 11;
    // temperatures above 120 or below -40 are clamped.
    const double span = std::clamp(120.0 - engine_.air, 0.0, 160.0);  // 0 at 120 degC, 160 at -40 degC
    reply(joined('h', texts(std::lround(span / 160 * 500), 1 + std::lround(span / 10))));
}

void usage(FILE* to)
{
    // The counts in the text, 875 table lines and 130 configuration lines, are kCells and
    // kConfigLines.
    std::fputs(
        "usage: kova-sim [options]\n"
        "Simulates a KOVA device on a pseudo-terminal; prints the port path on stdout.\n"
        "  --link PATH              also make PATH a symlink to the port (removed at exit)\n"
        "  --exit-on-eof            stop when stdin reaches EOF\n"
        "  --version TEXT           firmware version in the greeting (1.5)\n"
        "  --serial TEXT            serial number in the greeting (KV000123)\n"
        "  --period TEXT            period in the greeting (500)\n"
        "  --live-cell C,R          report this table cell in live data\n"
        "  --live-out N             report this output PWM in live data\n"
        "  --table-in FILE          initial table, 875 lines in column order\n"
        "  --table-out FILE         keep the table dumped to FILE\n"
        "  --config-in FILE         initial 130 configuration lines\n"
        "  --config-out FILE        keep the configuration dumped to FILE\n"
        "  --config-lines N         send N configuration lines on download (130)\n"
        "  --columns-out-of-order   send table columns in reverse order\n"
        "  --no-close               never send the download/upload closing replies\n"
        "  --upload-idle MS         close an upload whose next line has not come MS\n"
        "                           milliseconds after the last one (400); 0: only\n"
        "                           its last line closes it\n"
        "  --log FILE               append every received command to FILE\n"
        "  --silent                 never reply\n"
        "  --silent-after SECONDS   stop replying after SECONDS\n"
        "  --greeting-delay MS      answer the greeting MS milliseconds late\n"
        "  --no-greeting            never answer the greeting\n"
        "  --noise                  send 1..8 random bytes after every reply\n"
        "  --crlf                   send CR LF after every reply\n"
        "  --chunk N                write replies in pieces of at most N bytes\n"
        "  --seed N                 random seed for live data and noise (1)\n"
        "  --bootloader             bootloader mode: besides the text commands, answer every\n"
        "                           message that starts with 0x1B as an STK500 programmer\n"
        "                           (protocol version 2) with an ATmega328P, as avrdude\n"
        "                           -c stk500 -p m328p expects; pair with --version 1.4\n"
        "  --flash-out FILE         bootloader mode: keep the 32 KiB flash dumped to FILE\n"
        "  --refuse-programming     bootloader mode: answer every programming command with\n"
        "                           a failure\n"
        "  --verbose                diagnostics on stderr\n"
        "  --help                   show this text\n",
        to);
}

bool parseOptions(int argc, char** argv, Options& o)
{
    // Long options only: each gets a code above 255, clear of any character value getopt_long
    // returns.
    enum {
        Link = 256, ExitOnEof, Version, Serial, Period, LiveCell, LiveOut, TableIn, TableOut, ConfigIn, ConfigOut,
        ConfigLines, OutOfOrder, NoClose, UploadIdle, Log, Silent, SilentAfter, GreetingDelay, NoGreeting, Noise, Crlf, Chunk,
        Seed, Verbose, Help, BootloaderMode, FlashOut, RefuseProgramming
    };
    static const option longOptions[] = {
        {"link", required_argument, nullptr, Link},
        {"exit-on-eof", no_argument, nullptr, ExitOnEof},
        {"version", required_argument, nullptr, Version},
        {"serial", required_argument, nullptr, Serial},
        {"period", required_argument, nullptr, Period},
        {"live-cell", required_argument, nullptr, LiveCell},
        {"live-out", required_argument, nullptr, LiveOut},
        {"table-in", required_argument, nullptr, TableIn},
        {"table-out", required_argument, nullptr, TableOut},
        {"config-in", required_argument, nullptr, ConfigIn},
        {"config-out", required_argument, nullptr, ConfigOut},
        {"config-lines", required_argument, nullptr, ConfigLines},
        {"columns-out-of-order", no_argument, nullptr, OutOfOrder},
        {"no-close", no_argument, nullptr, NoClose},
        {"upload-idle", required_argument, nullptr, UploadIdle},
        {"log", required_argument, nullptr, Log},
        {"silent", no_argument, nullptr, Silent},
        {"silent-after", required_argument, nullptr, SilentAfter},
        {"greeting-delay", required_argument, nullptr, GreetingDelay},
        {"no-greeting", no_argument, nullptr, NoGreeting},
        {"noise", no_argument, nullptr, Noise},
        {"crlf", no_argument, nullptr, Crlf},
        {"chunk", required_argument, nullptr, Chunk},
        {"seed", required_argument, nullptr, Seed},
        {"verbose", no_argument, nullptr, Verbose},
        {"bootloader", no_argument, nullptr, BootloaderMode},
        {"flash-out", required_argument, nullptr, FlashOut},
        {"refuse-programming", no_argument, nullptr, RefuseProgramming},
        {"help", no_argument, nullptr, Help},
        {nullptr, 0, nullptr, 0},
    };
    int ch;
    // The empty short-option string means no single-letter options; an unknown option gives '?'
    // and so a usage error.
    while ((ch = getopt_long(argc, argv, "", longOptions, nullptr)) != -1) {
        const std::string arg = optarg ? optarg : "";
        long n;
        switch (ch) {
        case Link: o.link = arg; break;
        case ExitOnEof: o.exitOnEof = true; break;
        case Version: o.version = arg; break;
        case Serial: o.serial = arg; break;
        case Period: o.period = arg; break;
        case LiveCell: {
            const auto comma = arg.find(',');
            long c, r;
            // "C,R" must be two whole integers; their range is not checked here, and a cell
            // outside the table reports 0 in live data.
            if (comma == std::string::npos || !parseLong(std::string_view(arg).substr(0, comma), c) ||
                !parseLong(std::string_view(arg).substr(comma + 1), r))
                return false;
            o.liveCell = {c, r};
            break;
        }
        case LiveOut:
            if (!parseLong(arg, n))
                return false;
            o.liveOut = n;
            break;
        case TableIn: o.tableIn = arg; break;
        case TableOut: o.tableOut = arg; break;
        case ConfigIn: o.configIn = arg; break;
        case ConfigOut: o.configOut = arg; break;
        case ConfigLines:
            // A rejected value makes the whole parse fail, which main answers with the usage text
            // and exit code 2.
            if (!parseLong(arg, o.configLines) || o.configLines < 0)
                return false;
            break;
        case OutOfOrder: o.reverseColumns = true; break;
        case NoClose: o.noClose = true; break;
        case UploadIdle:
            if (!parseLong(arg, o.uploadIdle) || o.uploadIdle < 0)
                return false;
            break;
        case Log: o.logFile = arg; break;
        case Silent: o.silent = true; break;
        case SilentAfter: {
            char* end = nullptr;
            o.silentAfter = std::strtod(arg.c_str(), &end);
            // !(x >= 0) also rejects NaN; an empty or partly numeric argument fails too.
            if (arg.empty() || *end || !(o.silentAfter >= 0))
                return false;
            break;
        }
        case GreetingDelay:
            if (!parseLong(arg, o.greetingDelay) || o.greetingDelay < 0)
                return false;
            break;
        case NoGreeting: o.noGreeting = true; break;
        case Noise: o.noise = true; break;
        case Crlf: o.crlf = true; break;
        case Chunk:
            if (!parseLong(arg, o.chunk) || o.chunk < 1)
                return false;
            break;
        case Seed:
            if (!parseLong(arg, n) || n < 0)
                return false;
            // Any non-negative long is converted to unsigned, so values past its range wrap.
            o.seed = unsigned(n);
            break;
        case Verbose: g_verbose = true; break;
        case BootloaderMode: o.bootloader = true; break;
        case FlashOut: o.flashOut = arg; break;
        case RefuseProgramming: o.refuseProgramming = true; break;
        // --help prints to stdout and exits 0 at once, before later options are looked at.
        case Help: usage(stdout); std::exit(0);
        default: return false;
        }
    }
    // The programmer's options belong to the bootloader mode.
    if (!o.bootloader && (o.refuseProgramming || !o.flashOut.empty()))
        return false;
    // Any argument left over that is not an option makes the command line invalid.
    return optind == argc;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parseOptions(argc, argv, options)) {
        usage(stderr);
        return 2;
    }
    // The handler only sets g_stop; the main loop sees it after poll returns, and run then calls
    // tearDown.
    struct sigaction sa{};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // SIGHUP stops the simulator too, like SIGTERM and SIGINT.
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
    // With SIGPIPE ignored, a failed write comes back as an error code instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    return Simulator(std::move(options)).run();
}
