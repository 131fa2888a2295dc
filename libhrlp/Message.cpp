// HRLP::Message: a queue of typed values read from the front.
#include "MessageRecord.h"

#include <atomic>
#include <utility>

namespace HRLP {

namespace {

// The next value when it has the type T; it is taken only then.
template <class T> T PopValue(MessageRecord* R) {
    if (!R || R->Next >= R->Values.size())
        return T{};
    T* Found = std::get_if<T>(&R->Values[R->Next]);
    if (!Found)
        return T{};
    ++R->Next;
    // Strings and byte lists stay in the message, so that Rewind reads them again.
    return *Found;
}

Message* NewTaskMessage(uint64_t TaskID, bool TaskRequest) {
    if (TaskID == 0)
        return nullptr;
    auto* M = new Message;
    MessageAccess::Of(*M)->TaskID = TaskID;
    MessageAccess::Of(*M)->TaskRequest = TaskRequest;
    return M;
}

} // namespace

void Message::RecordDeleter::operator()(Record* Gone) const noexcept {
    delete Gone;
}

uint64_t MessageAccess::NextID() {
    static std::atomic<uint64_t> Counter{0};
    return ++Counter;
}

Message* MessageAccess::Adopt(std::unique_ptr<Record> Taken) {
    auto* M = new Message;
    *M->R = std::move(*Taken);
    return M;
}

Message::Message(void* /*Raw*/) : R(new Record) {
    R->ID = MessageAccess::NextID();
}

Message::Message(const Message& Other) : R(Other.R ? new Record(*Other.R) : nullptr) {}

Message::Message(Message&& Other) noexcept : R(std::move(Other.R)) {}

Message::~Message() = default;

Message* Message::NewTask(uint64_t TaskID) {
    return NewTaskMessage(TaskID, true);
}
Message* Message::NewTaskReply(uint64_t TaskID) {
    return NewTaskMessage(TaskID, false);
}

std::string Message::Pop_String() {
    return PopValue<std::string>(R.get());
}
int64_t Message::Pop_Int() {
    return PopValue<int64_t>(R.get());
}
bool Message::Pop_Bool() {
    return PopValue<bool>(R.get());
}
double Message::Pop_Float() {
    return PopValue<double>(R.get());
}
std::vector<uint8_t> Message::Pop_Bytes() {
    return PopValue<std::vector<uint8_t>>(R.get());
}

void Message::Push_String(const std::string& V) {
    if (R)
        R->Values.emplace_back(V);
}

void Message::Push_Int(int64_t V) {
    if (R)
        R->Values.emplace_back(V);
}

void Message::Push_Float(double V) {
    if (R)
        R->Values.emplace_back(V);
}

void Message::Push_Bool(bool V) {
    if (R)
        R->Values.emplace_back(V);
}

void Message::Push_Bytes(const void* Data, const size_t Size) {
    if (!R || (!Data && Size != 0))
        return;
    const auto* First = static_cast<const uint8_t*>(Data);
    R->Values.emplace_back(std::vector<uint8_t>(First, First + Size));
}

void Message::Push_Bytes(const std::vector<uint8_t>& Bytes) {
    if (R)
        R->Values.emplace_back(Bytes);
}

void Message::Push_Bytes(std::vector<uint8_t>&& Bytes) {
    if (!R)
        return;
    R->Values.emplace_back(std::move(Bytes));
    Bytes.clear(); // a moved-from vector is only "valid"; make it plainly empty
}

void Message::Rewind() {
    if (R)
        R->Next = 0;
}

bool Message::VerifyTypes(const std::string& Types) {
    return GetTypes() == Types;
}

std::string Message::GetTypes() const {
    std::string Types;
    if (R) {
        Types.reserve(R->Values.size());
        for (const Value& V : R->Values)
            Types += TypeLetters[V.index()];
    }
    return Types;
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
