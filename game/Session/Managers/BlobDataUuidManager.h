#pragma once
// Maps the uuids of blob data chunks to their owners.
#include <cstdint>

class BlobDataUuidManager {
public:
    virtual ~BlobDataUuidManager() = default;
};
