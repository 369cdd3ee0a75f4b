#include "tapedeck/FileModuleBase.h"

#include <cstring>
#include <new>

namespace tapedeck {

namespace {

enum DispatchOpcode : uint32_t {
    opOpen = 0,
    opClose = 1,
    opSetSampleRate = 2,
    opSetBlockSize = 3,
    opGetPinProperties = 6,
    opResume = 8,
    opMiscRequest = 12,
    opProcessRoutineInfo = 13,
};

// Shared by every instance of the library; each opcode-13 request rewrites it.
ProcessRoutineInfo processRoutineInfo;

bool takesPlug(uint32_t flags)
{
    return !(flags & host::pinFlagNoPlug) || (flags & host::pinFlagKeepPlug);
}

// A member routine of the module named by a kind-21 event; it takes no arguments.
using CallRequest = void(MODULE_CDECL*)(void* object);

}  // namespace

FileModuleBase::FileModuleBase(host::HostCallback callback, int32_t hostValue)
    : hostCallback(callback), plugs(nullptr), plugCount(0)
{
    std::memset(&record, 0, sizeof record);
    processRoutine = ProcessRoutine{&FileModuleBase::nullRoutine, {0, 0, 0}};
    record.process = processRoutine.address;
    record.magic = moduleRecordMagic;
    record.object = this;
    record.dispatcher = &FileModuleBase::dispatcherEntry;
    record.event = &FileModuleBase::eventEntry;
    record.hostValue = hostValue;
    record.one = 1;
    sampleRate = 44100.0f;
    blockSize = 1024;
}

FileModuleBase::~FileModuleBase()
{
    delete[] plugs;
}

int32_t MODULE_CDECL FileModuleBase::dispatcherEntry(ModuleRecord* record, int32_t opcode, int32_t index,
                                                     int32_t value, void* ptr, float opt)
{
    return static_cast<FileModuleBase*>(record->object)->dispatch(opcode, index, value, ptr, opt);
}

void MODULE_CDECL FileModuleBase::eventEntry(void* object, host::ModuleEvent* event)
{
    static_cast<FileModuleBase*>(object)->handleEvent(event);
}

int32_t MODULE_CDECL FileModuleBase::nullRoutine(void*, int32_t, int32_t)
{
    return 0;
}

int32_t FileModuleBase::hostRequest(host::HostOpcode opcode, int32_t index, int32_t value, void* ptr, float opt)
{
    if (!hostCallback)
        return 0;
    return hostCallback(&record, static_cast<int32_t>(opcode), index, value, ptr, opt);
}

void FileModuleBase::setProcessRoutine(const ProcessRoutine& routine)
{
    if (routine == processRoutine)
        return;
    processRoutine = routine;
    record.process = routine.address;
    hostRequest(host::HostOpcode::processRoutineChanged, 0, 0, nullptr);
}

int32_t FileModuleBase::dispatch(int32_t opcode, int32_t index, int32_t value, void* ptr, float opt)
{
    switch (static_cast<uint32_t>(opcode)) {
    case opOpen:
        open();
        return 0;
    case opClose:
        close();
        delete this;
        return 1;
    case opSetSampleRate:
        setSampleRate(opt);
        return 0;
    case opSetBlockSize:
        setBlockSize(value);
        return 0;
    case opGetPinProperties:
        return getPinProperties(index, static_cast<host::PinDescription*>(ptr)) ? 1 : 0;
    case opResume:
        resume();
        if (index > 0)
            resumeIndex(index);
        return 0;
    case opMiscRequest:
        miscRequest(value, index, ptr);
        return 0;
    case opProcessRoutineInfo:
        processRoutineInfo = ProcessRoutineInfo{1, static_cast<int32_t>(sizeof(ProcessRoutine)),
                                                &processRoutine, 0};
        return static_cast<int32_t>(reinterpret_cast<intptr_t>(&processRoutineInfo));
    default:
        return 0;
    }
}

void FileModuleBase::handleEvent(host::ModuleEvent* event)
{
    switch (event->kind) {
    case host::eventPinStatus: {
        // The host writes the pin's value into its variable before it tells; the event carries
        // only the status. One for a plug that does not exist is a host fault and is ignored.
        Plug* plug = event->extra < static_cast<uintptr_t>(plugCount) ? plugAt(static_cast<int32_t>(event->extra))
                                                                      : nullptr;
        if (!plug)
            return;
        plug->status = event->value1;
        plug->owner->onPlugStateChange(plug);
        if (event->value1 == host::pinStatusChanged)
            plug->status = host::pinStatusStatic;
        return;
    }
    case host::eventData:
        handleDataEvent(event->time, event->value1, static_cast<int16_t>(event->value2 & 0xFFFF));
        return;
    case host::eventCallRequest:
        if (event->extra)
            reinterpret_cast<CallRequest>(event->extra)(this);
        return;
    default:
        return;
    }
}

void FileModuleBase::open()
{
    if (!plugs)
        buildPlugs();
}

void FileModuleBase::buildPlugs()
{
    const int32_t count = hostRequest(host::HostOpcode::getPinCount, 0, 0, nullptr);
    if (count <= 0)
        return;
    plugs = new (std::nothrow) Plug[count];
    if (!plugs)
        return;
    plugCount = count;

    host::PinDescription description;
    auto query = [&](int32_t pin) {
        std::memset(&description, 0, sizeof description);
        return getPinProperties(pin, &description);
    };

    int32_t i = 0;
    int32_t lastPin = -1;
    for (int32_t j = 0; i < count && query(j); ++j) {
        lastPin = j;
        if (takesPlug(description.flags)) {
            plugs[i].bind(this, i, description.datatype, description.variable);
            ++i;
        }
    }
    if (i == count || lastPin < 0)
        return;

    // Fewer plug-taking pins than the host counts: a last pin that repeats serves the rest.
    if (!query(lastPin) || !(description.flags & host::pinFlagRepeats) || !takesPlug(description.flags))
        return;
    for (; i < count; ++i)
        plugs[i].bind(this, i, description.datatype, nullptr);
}

Plug* FileModuleBase::plugAt(int32_t index) const
{
    if (index < 0 || index >= plugCount || !plugs[index].bound())
        return nullptr;
    return &plugs[index];
}

void FileModuleBase::onPlugStateChange(Plug*) {}
void FileModuleBase::close() {}
void FileModuleBase::spareHook(int32_t, int32_t) {}
void FileModuleBase::setSampleRate(float rate) { sampleRate = rate; }
void FileModuleBase::setBlockSize(int32_t size) { blockSize = size; }
float FileModuleBase::getSampleRate() { return sampleRate; }
int32_t FileModuleBase::getBlockSize() { return blockSize; }
bool FileModuleBase::getPinProperties(int32_t, host::PinDescription*) { return false; }
bool FileModuleBase::spareQuery1(void*) { return false; }
bool FileModuleBase::spareQuery2(void*) { return false; }
void FileModuleBase::resume() {}
void FileModuleBase::resumeIndex(int32_t) {}
void FileModuleBase::handleDataEvent(int32_t, int32_t, int16_t) {}
void FileModuleBase::miscRequest(int32_t, int32_t, void*) {}

}  // namespace tapedeck
