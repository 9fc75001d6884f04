#pragma once
// A device-local storage buffer with a host-visible twin for upload and
// read-back. Compute operations bind it at binding 999.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "gpu/BufferVK.h"

class ShaderStorageBufferVK {
public:
    // `initialData` (may be null: the contents are undefined until set)
    // holds `size` bytes.
    ShaderStorageBufferVK(const void* initialData, uint32_t size);
    ShaderStorageBufferVK(const ShaderStorageBufferVK&) = delete;
    ShaderStorageBufferVK& operator=(const ShaderStorageBufferVK&) = delete;

    // The buffer's current contents, copied out of the read-back mapping so
    // that they stay valid after it is closed. Empty when the buffer failed.
    std::vector<std::byte> getData();
    // Replaces the contents and waits; `dataSize` must cover the buffer.
    void setData(const void* data, uint32_t dataSize);
    // The same with the copy queued without a wait: work submitted later
    // sees the new contents. Waits only while this buffer's last queued copy
    // may still read the host twin.
    void setDataQueued(const void* data, uint32_t dataSize);

    const std::shared_ptr<BufferVK>& getDeviceBuffer() const { return deviceBuffer; }
    const std::shared_ptr<BufferVK>& getHostBuffer() const { return hostBuffer; }
    int getId() const { return id; }

private:
    std::shared_ptr<BufferVK> deviceBuffer;
    std::shared_ptr<BufferVK> hostBuffer;
    int id = 0;
    uint64_t queuedCopySerial = 0;
};
