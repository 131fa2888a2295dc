/*
 * Converts a message record to a wire frame and back. Encode sizes the payload with PayloadSize,
 * refuses it past MaxPayload, then writes the magic, the length, the fixed fields and each value,
 * turning the record's 8-byte blob lengths into the wire's 4-byte ones. ReadHeader takes the
 * length from the first HeaderSize bytes. Decode then reads the payload twice through ReadValues:
 * once to check it and total the Data bytes, once to push the values into a record reserved to
 * that size.
 */
#include "FrameCodec.h"

#include <algorithm>
#include <cstring>

namespace HRLP::Frames {

namespace {

constexpr uint8_t Magic[4] = {'H', 'R', 'L', 'P'};
constexpr uint8_t TaskRequestFlag = 1;
// Flags byte, message identifier, task identifier and value count: 21 bytes before the first
// value.
constexpr size_t FixedPayload = 1 + 8 + 8 + 4;
constexpr size_t WireLengthSize = 4;
constexpr size_t WordSize = MessageRecord::WordSize;

bool IsBlob(char Letter) {
    return Letter == 's' || Letter == 'y';
}

class Writer {
public:
    explicit Writer(std::vector<uint8_t>& Out) : Out(Out) {}
    void Byte(uint8_t B) { Out.push_back(B); }
    void U32(uint32_t V) { Little(V, 4); }
    void U64(uint64_t V) { Little(V, 8); }
    void Raw(const uint8_t* Data, size_t Size) { Out.insert(Out.end(), Data, Data + Size); }

private:
    // Lowest byte first, so 0x0102 is written as 02 01 whatever the host's byte order.
    void Little(uint64_t V, int Count) {
        for (int I = 0; I < Count; ++I)
            Out.push_back(static_cast<uint8_t>(V >> (8 * I)));
    }
    std::vector<uint8_t>& Out;
};

// Reads a payload from the front; every read is checked against the end.
class Reader {
public:
    Reader(const uint8_t* Data, size_t Size) : At(Data), End(Data + Size) {}
    bool Byte(uint8_t& B) {
        if (Left() < 1)
            return false;
        B = *At++;
        return true;
    }
    bool U32(uint32_t& V) { return Little(V, 4); }
    bool U64(uint64_t& V) { return Little(V, 8); }
    // The next Size bytes, skipped.
    bool Skip(size_t Size, const uint8_t*& Start) {
        if (Left() < Size)
            return false;
        // Start points into the caller's payload and nothing is copied, so it stays valid only as
        // long as that payload does.
        Start = At;
        At += Size;
        return true;
    }
    size_t Left() const { return static_cast<size_t>(End - At); }

private:
    template <class T> bool Little(T& V, int Count) {
        if (Left() < static_cast<size_t>(Count))
            return false;
        V = 0;
        for (int I = 0; I < Count; ++I)
            V |= static_cast<T>(At[I]) << (8 * I);
        At += Count;
        return true;
    }
    const uint8_t* At;
    const uint8_t* End;
};

// One value as read from the wire: a word (i, f, b) or the bytes of a blob (s, y).
struct WireValue {
    char Letter = 0;
    uint64_t Word = 0;
    // Points into the payload being read, not into a copy.
    const uint8_t* Bytes = nullptr;
    size_t Size = 0;
};

bool ReadValue(Reader& In, WireValue& V) {
    uint8_t Letter = 0;
    if (!In.Byte(Letter))
        return false;
    V.Letter = static_cast<char>(Letter);
    switch (Letter) {
    case 's':
    case 'y': {
        uint32_t Size = 0;
        // A length beyond the bytes that remain fails here, so a blob never reads past the
        // payload's end.
        if (!In.U32(Size) || !In.Skip(Size, V.Bytes))
            return false;
        V.Size = Size;
        return true;
    }
    case 'i':
    case 'f':
        return In.U64(V.Word);
    case 'b': {
        uint8_t B = 0;
        // A bool byte other than 0 or 1 makes the whole payload malformed.
        if (!In.Byte(B) || B > 1)
            return false;
        V.Word = B;
        return true;
    }
    default:
        return false;
    }
}

// Reads Count values and hands each to Take; false when they are malformed
// or do not fill the payload exactly.
template <class Take> bool ReadValues(Reader In, uint32_t Count, Take&& Each) {
    // In is a copy, so the caller's reader stays put and Decode's second pass starts where the
    // first one did.
    WireValue V;
    for (uint32_t I = 0; I < Count; ++I) {
        if (!ReadValue(In, V))
            return false;
        Each(V);
    }
    // Trailing bytes after the last counted value also make the payload malformed.
    return In.Left() == 0;
}

} // namespace

size_t PayloadSize(const MessageRecord& R) {
    // Each blob's length takes 4 bytes on the wire, 8 in the record.
    const size_t Blobs = static_cast<size_t>(std::count_if(R.Types.begin(), R.Types.end(), IsBlob));
    // For Types "is" with the string "ab", Data holds 8 + (8 + 2) = 18 bytes; 21 + 2 + 18 - 1 * 4
    // = 37, matching the wire's 21 + (1 + 8) + (1 + 4 + 2).
    return FixedPayload + R.Types.size() + R.Data.size() - Blobs * (WordSize - WireLengthSize);
}

std::optional<std::vector<uint8_t>> Encode(const MessageRecord& R) {
    const size_t Size = PayloadSize(R);
    if (Size > MaxPayload)
        return std::nullopt;
    std::vector<uint8_t> Frame;
    Frame.reserve(HeaderSize + Size);
    Frame.insert(Frame.end(), std::begin(Magic), std::end(Magic));
    Writer Out(Frame);
    // The cast cannot truncate, because Size was just checked against MaxPayload, and so can no
    // single blob length below.
    Out.U32(static_cast<uint32_t>(Size));
    Out.Byte(R.TaskRequest ? TaskRequestFlag : 0);
    Out.U64(R.ID);
    Out.U64(R.TaskID);
    Out.U32(static_cast<uint32_t>(R.Types.size()));
    const uint8_t* At = R.Data.data();
    // At walks Data in step with Types and relies on Data being laid out as Types describes.
    for (const char Letter : R.Types) {
        Out.Byte(static_cast<uint8_t>(Letter));
        if (Letter == 'b') {
            Out.Byte(*At++);
        } else if (IsBlob(Letter)) {
            // The record keeps lengths in host order; U32 below writes them little-endian for the
            // wire.
            const size_t Length = MessageRecord::LoadWord(At);
            Out.U32(static_cast<uint32_t>(Length));
            Out.Raw(At + WordSize, Length);
            At += WordSize + Length;
        } else {
            Out.U64(MessageRecord::LoadWord(At));
            At += WordSize;
        }
    }
    return Frame;
}

Header ReadHeader(const uint8_t* Bytes) {
    Header H;
    // Bytes must hold at least HeaderSize bytes; the length is read from bytes 4 to 7,
    // little-endian.
    H.Ours = std::memcmp(Bytes, Magic, sizeof Magic) == 0;
    for (int I = 0; I < 4; ++I)
        H.Length |= static_cast<size_t>(Bytes[4 + I]) << (8 * I);
    return H;
}

std::unique_ptr<MessageRecord> Decode(const uint8_t* Payload, size_t Size) {
    Reader In(Payload, Size);
    auto R = std::make_unique<MessageRecord>();
    uint8_t Flags = 0;
    uint32_t Count = 0;
    if (!In.Byte(Flags) || !In.U64(R->ID) || !In.U64(R->TaskID) || !In.U32(Count))
        return nullptr;
    // Any flag bit other than bit 0 is rejected, as is a task request whose task identifier is 0.
    if ((Flags & ~TaskRequestFlag) != 0 || ((Flags & TaskRequestFlag) && R->TaskID == 0))
        return nullptr;
    R->TaskRequest = (Flags & TaskRequestFlag) != 0;
    // Every value takes at least two bytes, so a count beyond that is a lie.
    if (Count > In.Left() / 2)
        return nullptr;
    // Checked and measured first, so the record takes exactly the room it needs.
    size_t DataSize = 0;
    // First pass: only checks and measures, so nothing is pushed from a payload that later proves
    // malformed.
    const bool WellFormed = ReadValues(In, Count, [&](const WireValue& V) {
        DataSize += V.Letter == 'b' ? 1 : IsBlob(V.Letter) ? WordSize + V.Size : WordSize;
    });
    if (!WellFormed)
        return nullptr;
    R->Types.reserve(Count);
    R->Data.reserve(DataSize);
    // Its result is not checked, since the first pass already accepted these same bytes; with the
    // reserves above, the pushes do not allocate.
    ReadValues(In, Count, [&](const WireValue& V) {
        if (V.Letter == 'b')
            R->PushBool(V.Word != 0);
        else if (IsBlob(V.Letter))
            R->PushBlob(V.Letter, V.Bytes, V.Size);
        else
            R->PushWord(V.Letter, V.Word);
    });
    return R;
}

} // namespace HRLP::Frames
