#include "FrameCodec.h"

#include <cstring>
#include <limits>
#include <type_traits>

namespace HRLP::Frames {

namespace {

constexpr uint8_t Magic[4] = {'H', 'R', 'L', 'P'};
constexpr uint8_t TaskRequestFlag = 1;
constexpr size_t FixedPayload = 1 + 8 + 8 + 4;

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

class Writer {
public:
    explicit Writer(std::vector<uint8_t>& Out) : Out(Out) {}
    void Byte(uint8_t B) { Out.push_back(B); }
    void U32(uint32_t V) { Little(V, 4); }
    void U64(uint64_t V) { Little(V, 8); }
    void Bytes(const void* Data, size_t Size) {
        U32(static_cast<uint32_t>(Size));
        const auto* First = static_cast<const uint8_t*>(Data);
        Out.insert(Out.end(), First, First + Size);
    }

private:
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
    template <class Container> bool Bytes(Container& Out) {
        uint32_t Size = 0;
        if (!U32(Size) || Left() < Size)
            return false;
        Out.assign(At, At + Size);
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

size_t ValueSize(const Value& V) {
    return 1 + std::visit(Overloaded{[](const std::string& S) { return 4 + S.size(); },
                                     [](const std::vector<uint8_t>& B) { return 4 + B.size(); },
                                     [](bool) { return size_t{1}; }, [](auto) { return size_t{8}; }},
                          V);
}

bool ReadValue(Reader& In, Value& Out) {
    uint8_t Letter = 0;
    if (!In.Byte(Letter))
        return false;
    switch (Letter) {
    case 's': {
        std::string S;
        if (!In.Bytes(S))
            return false;
        Out = std::move(S);
        return true;
    }
    case 'y': {
        std::vector<uint8_t> B;
        if (!In.Bytes(B))
            return false;
        Out = std::move(B);
        return true;
    }
    case 'i': {
        uint64_t Bits = 0;
        if (!In.U64(Bits))
            return false;
        Out = static_cast<int64_t>(Bits);
        return true;
    }
    case 'f': {
        uint64_t Bits = 0;
        if (!In.U64(Bits))
            return false;
        double D = 0;
        std::memcpy(&D, &Bits, sizeof D);
        Out = D;
        return true;
    }
    case 'b': {
        uint8_t B = 0;
        if (!In.Byte(B) || B > 1)
            return false;
        Out = B == 1;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

size_t PayloadSize(const MessageRecord& R) {
    size_t Size = FixedPayload;
    for (const Value& V : R.Values)
        Size += ValueSize(V);
    return Size;
}

std::optional<std::vector<uint8_t>> Encode(const MessageRecord& R) {
    const size_t Size = PayloadSize(R);
    if (Size > MaxPayload)
        return std::nullopt;
    std::vector<uint8_t> Frame;
    Frame.reserve(HeaderSize + Size);
    Frame.insert(Frame.end(), std::begin(Magic), std::end(Magic));
    Writer Out(Frame);
    Out.U32(static_cast<uint32_t>(Size));
    Out.Byte(R.TaskRequest ? TaskRequestFlag : 0);
    Out.U64(R.ID);
    Out.U64(R.TaskID);
    Out.U32(static_cast<uint32_t>(R.Values.size()));
    for (const Value& V : R.Values) {
        Out.Byte(static_cast<uint8_t>(TypeLetters[V.index()]));
        std::visit(Overloaded{[&](const std::string& S) { Out.Bytes(S.data(), S.size()); },
                              [&](const std::vector<uint8_t>& B) { Out.Bytes(B.data(), B.size()); },
                              [&](bool B) { Out.Byte(B ? 1 : 0); },
                              [&](int64_t I) { Out.U64(static_cast<uint64_t>(I)); },
                              [&](double D) {
                                  uint64_t Bits = 0;
                                  std::memcpy(&Bits, &D, sizeof D);
                                  Out.U64(Bits);
                              }},
                   V);
    }
    return Frame;
}

Header ReadHeader(const uint8_t* Bytes) {
    Header H;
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
    if ((Flags & ~TaskRequestFlag) != 0 || ((Flags & TaskRequestFlag) && R->TaskID == 0))
        return nullptr;
    R->TaskRequest = (Flags & TaskRequestFlag) != 0;
    // Every value takes at least two bytes, so a count beyond that is a lie.
    if (Count > In.Left() / 2)
        return nullptr;
    R->Values.resize(Count);
    for (Value& V : R->Values)
        if (!ReadValue(In, V))
            return nullptr;
    if (In.Left() != 0)
        return nullptr;
    return R;
}

} // namespace HRLP::Frames
