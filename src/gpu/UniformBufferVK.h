#pragma once
// A device-local uniform buffer filled once from host bytes.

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
