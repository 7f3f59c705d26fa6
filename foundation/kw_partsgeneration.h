// KW_PartsGeneration: the generation of the parts a container owns (the
// faces and materials of a 3D mesh, the points, curves, shapes and groups of
// a vector mesh, the bones of a skeleton, the records of a particle pool).
//
// Two kinds of users keep pointers into a container's storage:
//  - holders outside the call stack (script references) take a Stamp with
//    the pointer and use the pointer only while the stamp is current. The
//    container advances its generation whenever it frees, reloads or moves a
//    part, and for good when it is destroyed, so every stamp taken before
//    goes stale at once, whichever operation freed what. A stamp shares the
//    counter, so it can still be asked once the container is gone.
//  - callers up the stack (a loop that holds a reference to a record while
//    it calls out to code that may reach the container again) hold a Use
//    for as long as they keep the reference; while one is held the container
//    must not replace its storage: it defers (or refuses) such a change.
//
// Used by one thread at a time, as its container is; stamps may be released
// on any thread that holds the container's lock.
#ifndef TAVU_FOUNDATION_KW_PARTSGENERATION_H
#define TAVU_FOUNDATION_KW_PARTSGENERATION_H

#include <cstdint>
#include <memory>

class KW_PartsGeneration {
    struct Counter {
        uint64_t value = 0;
        bool gone = false;
    };

public:
    // What a holder keeps beside its pointer. An empty stamp is never current.
    class Stamp {
    public:
        Stamp() = default;
        // Whether no part of the container has been freed, reloaded or moved
        // since the stamp was taken, and the container still exists.
        bool IsCurrent() const { return fCounter && !fCounter->gone && fCounter->value == fValue; }
        // Whether both stamps were taken of one container in one generation.
        bool operator==(const Stamp& other) const
        {
            return fCounter == other.fCounter && fValue == other.fValue;
        }

    private:
        friend class KW_PartsGeneration;
        std::shared_ptr<const Counter> fCounter;
        uint64_t fValue = 0;
    };

    // Keeps the container's storage in place while it lives (see above).
    class Use {
    public:
        explicit Use(KW_PartsGeneration& generation) : fGeneration(generation) { ++fGeneration.fUsers; }
        ~Use() { --fGeneration.fUsers; }
        Use(const Use&) = delete;
        Use& operator=(const Use&) = delete;

    private:
        KW_PartsGeneration& fGeneration;
    };

    KW_PartsGeneration() : fCounter(std::make_shared<Counter>()) {}
    ~KW_PartsGeneration() { fCounter->gone = true; }
    KW_PartsGeneration(const KW_PartsGeneration&) = delete;
    KW_PartsGeneration& operator=(const KW_PartsGeneration&) = delete;

    // Called by the container before it frees, reloads or moves parts: every
    // stamp taken so far goes stale.
    void Advance() { ++fCounter->value; }
    Stamp Current() const
    {
        Stamp s;
        s.fCounter = fCounter;
        s.fValue = fCounter->value;
        return s;
    }
    // Whether a caller up the stack holds a Use.
    bool InUse() const { return fUsers > 0; }

private:
    std::shared_ptr<Counter> fCounter;
    int fUsers = 0;
};

#endif
