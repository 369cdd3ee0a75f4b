/*
 * Places guard floats around each pin buffer and keeps the module's requests, so that a validator
 * can look for stray writes and unexpected calls after each step.
 */
#include "modhost/validate/ProbedInstance.h"

#include <cstring>

namespace modhost::validate {

namespace {

// A signalling NaN with a payload no computation produces: any write over a guard shows.
constexpr uint32_t guardPattern = 0x7FA5A5A5;

float guardValue()
{
    float value;
    std::memcpy(&value, &guardPattern, sizeof value);
    return value;
}

}  // namespace

std::unique_ptr<ProbedInstance> ProbedInstance::create(const ModuleLibrary& library, const InstanceOptions& options)
{
    // start() runs on the finished object, so virtual calls made from it reach the overrides
    // below; from a base constructor they would not.
    std::unique_ptr<ProbedInstance> instance(new ProbedInstance(library, options));
    instance->start();
    return instance;
}

ProbedInstance::~ProbedInstance()
{
    if (alive())
        close();
}

float* ProbedInstance::pinStorage(int32_t, size_t floats)
{
    // For 256 floats this holds 384, with the pin at 64 to 319. Growing `guarded` moves the inner
    // vectors but not their heap blocks, so pointers returned earlier stay valid; resizing an
    // inner vector would break them.
    std::vector<float>& storage = guarded.emplace_back(floats + 2 * guardFloats, 0.0f);
    std::fill(storage.begin(), storage.begin() + guardFloats, guardValue());
    std::fill(storage.end() - guardFloats, storage.end(), guardValue());
    return storage.data() + guardFloats;
}

void ProbedInstance::requestArrived(const HostRequest& request)
{
    requestLog.push_back(request);
    if (request.opcode == static_cast<int32_t>(host::HostOpcode::processRoutineChanged))
        ++routineChanges;
}

bool ProbedInstance::guardsIntact() const
{
    // Compared as bytes against an untouched guard: validators call this after every call.
    static const std::vector<float> untouched(guardFloats, guardValue());
    // The comparison has to be by bytes: the pattern is a NaN, which never equals itself as a
    // float.
    const size_t                    bytes = guardFloats * sizeof(float);
    for (const std::vector<float>& storage : guarded)
        if (std::memcmp(storage.data(), untouched.data(), bytes) != 0 ||
            std::memcmp(storage.data() + storage.size() - guardFloats, untouched.data(), bytes) != 0)
            return false;
    return true;
}

}  // namespace modhost::validate
