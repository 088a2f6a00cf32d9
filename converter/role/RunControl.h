#pragma once
// What the roles of a run ask of the run while it goes on: whether it has
// been cancelled (a long wait or a tool of theirs then ends early), and leave
// to record a change of the machine in the run's journal before making it.
#include <cstdint>
#include <string>

class IRunControl {
public:
    virtual ~IRunControl() = default;

    virtual bool Cancelled() const = 0;
    // False: the change could not be recorded and must not be made.
    virtual bool BeforeServiceStop(const std::string& service) = 0;
    virtual bool BeforeProgramEnd(uint32_t pid, const std::string& path) = 0;
};
