// Any bytes as a settings file; "#chain" lines open the same bytes again, so the line limit
// is what ends the read.
#include <cstdio>
#include <memory>

#include "shell/config_file.h"
#include "storage/resource_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  auto open = [&](const std::string&) -> std::unique_ptr<sorven::storage::ResourceStream> {
    std::FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    return file ? std::make_unique<sorven::storage::ResourceStream>(file, 0, size) : nullptr;
  };
  sorven::shell::Environment environment = sorven::shell::Environment::parse("sorven.env", open);
  for (const auto& [key, value] : environment.entries())
    if (value.size() > sorven::shell::Environment::kMaxValueBytes) __builtin_trap();
  environment.getInt("CLIENT_WIDTH", 640);
  return 0;
}
