#pragma once
// A uniform buffer filled once from host bytes through a host-coherent
// mapping. A staging copy would wait for the queue at every new uniform
// value, stalling the CPU behind all the work submitted before it.

#include <cstdint>
#include <memory>

#include "gpu/BufferVK.h"

class UniformBufferVK {
public:
    // `data` holds `size` bytes.
    UniformBufferVK(const void* data, uint32_t size);
    ~UniformBufferVK();
    UniformBufferVK(const UniformBufferVK&) = delete;
    UniformBufferVK& operator=(const UniformBufferVK&) = delete;

    const std::shared_ptr<BufferVK>& getBuffer() const { return buffer; }
    uint32_t getSize() const { return size; }

private:
    std::shared_ptr<BufferVK> buffer;
    uint32_t size = 0;
};
