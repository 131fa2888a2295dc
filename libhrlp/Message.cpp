// HRLP::Message: a queue of typed values read from the front.
#include "MessageRecord.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace HRLP {

namespace {

// Whether the next value has the type Letter; then At is where its contents start.
bool NextIs(const MessageRecord* R, char Letter, const uint8_t*& At) {
    // False for a null record (a moved-from message), when every value has been taken, or when the
    // next value has another type; the Pop_ then returns a default value and takes nothing.
    if (!R || R->NextType >= R->Types.size() || R->Types[R->NextType] != Letter)
        return false;
    At = R->Data.data() + R->NextData;
    return true;
}

// Takes the next value, whose contents took Size bytes of Data.
void Advance(MessageRecord* R, size_t Size) {
    // NextType and NextData must move together; Rewind resets both for the same reason.
    ++R->NextType;
    R->NextData += Size;
}

uint64_t PopWord(MessageRecord* R, char Letter) {
    const uint8_t* At = nullptr;
    if (!NextIs(R, Letter, At))
        return 0;
    Advance(R, MessageRecord::WordSize);
    return MessageRecord::LoadWord(At);
}

// Strings and byte lists stay in the message, so that Rewind reads them again.
template <class Container> Container PopBlob(MessageRecord* R, char Letter) {
    const uint8_t* At = nullptr;
    if (!NextIs(R, Letter, At))
        return Container();
    // The length is the 8-byte host-order word that PushBlob wrote ahead of the bytes.
    const size_t Size = MessageRecord::LoadWord(At);
    Advance(R, MessageRecord::WordSize + Size);
    At += MessageRecord::WordSize;
    return Container(At, At + Size);
}

Message* NewTaskMessage(uint64_t TaskID, bool TaskRequest) {
    // Refused because Decode rejects a task request frame whose task identifier is 0.
    if (TaskID == 0)
        return nullptr;
    auto* M = new Message;
    MessageAccess::Of(*M)->TaskID = TaskID;
    MessageAccess::Of(*M)->TaskRequest = TaskRequest;
    return M;
}

} // namespace

void MessageRecord::MakeRoom(size_t Size) {
    if (Types.size() == Types.capacity())
        Types.reserve(std::max<size_t>(16, 2 * Types.capacity()));
    // Reserve only on a real shortfall; otherwise the doubling below keeps repeated pushes
    // amortised.
    if (Data.capacity() - Data.size() >= Size)
        return;
    // Checked before anything changes, so a push that throws leaves the record as it was.
    if (Size > Data.max_size() - Data.size())
        throw std::length_error("message value too large");
    // With capacity 100, size 90 and Size 20, reserves max(110, 200) = 200 bytes.
    Data.reserve(std::max(Data.size() + Size, 2 * Data.capacity()));
}

void MessageRecord::PushWord(char Letter, uint64_t Word) {
    MakeRoom(WordSize);
    const auto* Bytes = reinterpret_cast<const uint8_t*>(&Word);
    Data.insert(Data.end(), Bytes, Bytes + WordSize);
    Types += Letter;
}

void MessageRecord::PushBool(bool Value) {
    MakeRoom(1);
    Data.push_back(Value ? 1 : 0);
    Types += 'b';
}

void MessageRecord::PushBlob(char Letter, const void* Bytes, size_t Size) {
    // Keeps WordSize + Size from wrapping: Size = SIZE_MAX - 3 would give 4, so SIZE_MAX is passed
    // and MakeRoom throws instead.
    MakeRoom(Size > SIZE_MAX - WordSize ? SIZE_MAX : WordSize + Size);
    const uint64_t Length = Size;
    const auto* LengthBytes = reinterpret_cast<const uint8_t*>(&Length);
    const auto* First = static_cast<const uint8_t*>(Bytes);
    Data.insert(Data.end(), LengthBytes, LengthBytes + WordSize);
    Data.insert(Data.end(), First, First + Size);
    Types += Letter;
}

void Message::RecordDeleter::operator()(Record* Gone) const noexcept {
    delete Gone;
}

uint64_t MessageAccess::NextID() {
    static std::atomic<uint64_t> Counter{0};
    // Pre-increment, so the first identifier is 1; GetID's 0 for a message without a record is
    // never issued.
    return ++Counter;
}

Message* MessageAccess::Adopt(std::unique_ptr<Record> Taken) {
    // The new Message takes an identifier from NextID, which the moved record then overwrites, so
    // an adopted message keeps the identifier it was decoded with.
    auto* M = new Message;
    *M->R = std::move(*Taken);
    return M;
}

Message::Message(void* /*Raw*/) : R(new Record) {
    R->ID = MessageAccess::NextID();
}

// The copy is deep and takes the read position and the identifier as well; copying a moved-from
// message yields another one without a record.
Message::Message(const Message& Other) : R(Other.R ? new Record(*Other.R) : nullptr) {}

// Other is left without a record: its Push_ calls are ignored and its Pop_ calls return defaults.
Message::Message(Message&& Other) noexcept : R(std::move(Other.R)) {}

Message::~Message() = default;

Message* Message::NewTask(uint64_t TaskID) {
    return NewTaskMessage(TaskID, true);
}
Message* Message::NewTaskReply(uint64_t TaskID) {
    return NewTaskMessage(TaskID, false);
}

std::string Message::Pop_String() {
    return PopBlob<std::string>(R.get(), 's');
}
int64_t Message::Pop_Int() {
    return static_cast<int64_t>(PopWord(R.get(), 'i'));
}
bool Message::Pop_Bool() {
    const uint8_t* At = nullptr;
    if (!NextIs(R.get(), 'b', At))
        return false;
    Advance(R.get(), 1);
    return *At != 0;
}
double Message::Pop_Float() {
    // A missing or mismatched value gives the bits 0, which read back as 0.0.
    const uint64_t Bits = PopWord(R.get(), 'f');
    double Value;
    std::memcpy(&Value, &Bits, sizeof Value);
    return Value;
}
std::vector<uint8_t> Message::Pop_Bytes() {
    return PopBlob<std::vector<uint8_t>>(R.get(), 'y');
}

void Message::Push_String(const std::string& V) {
    if (R)
        R->PushBlob('s', V.data(), V.size());
}

void Message::Push_Int(int64_t V) {
    if (R)
        R->PushWord('i', static_cast<uint64_t>(V));
}

void Message::Push_Float(double V) {
    uint64_t Bits;
    std::memcpy(&Bits, &V, sizeof Bits);
    if (R)
        R->PushWord('f', Bits);
}

void Message::Push_Bool(bool V) {
    if (R)
        R->PushBool(V);
}

void Message::Push_Bytes(const void* Data, const size_t Size) {
    // Null data with a zero size still pushes an empty byte list.
    if (!R || (!Data && Size != 0))
        return;
    R->PushBlob('y', Data, Size);
}

void Message::Push_Bytes(const std::vector<uint8_t>& Bytes) {
    if (R)
        R->PushBlob('y', Bytes.data(), Bytes.size());
}

void Message::Push_Bytes(std::vector<uint8_t>&& Bytes) {
    if (!R)
        return;
    // The bytes are still copied into Data.
    R->PushBlob('y', Bytes.data(), Bytes.size());
    // The values are held packed: the storage is released rather than kept.
    std::vector<uint8_t>().swap(Bytes);
}

void Message::Rewind() {
    if (R)
        R->NextType = R->NextData = 0;
}

// Compares the whole type string, including values already taken.
bool Message::VerifyTypes(const std::string& Types) {
    return GetTypes() == Types;
}

std::string Message::GetTypes() const {
    return R ? R->Types : std::string();
}

uint64_t Message::GetID() const {
    return R ? R->ID : 0;
}
uint64_t Message::GetTaskID() const {
    return R ? R->TaskID : 0;
}
bool Message::IsTaskRequest() const {
    return R && R->TaskRequest;
}

} // namespace HRLP
