#pragma once
// Data compiled into the program (SPIR-V modules, PNG images), handed around
// as its address and byte size. The address is stable for the whole run, so
// caches may key on it.

#include <cstddef>
#include <cstdint>

struct EmbeddedResource {
    const void* data = nullptr;
    size_t size = 0;

    bool empty() const { return data == nullptr || size == 0; }
    const uint32_t* words() const { return static_cast<const uint32_t*>(data); }
};
