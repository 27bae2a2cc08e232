// The installer's own resources: the carried-file table and the carried files, found by id and
// type name as the program carries them. The program reads them from its compiled-in resources
// (QtCarriedResources); tests supply their own.
#pragma once

#include <cstdint>
#include <string>

// The carried-file table: resource type "InFo", id 188.
constexpr const char* kInfoTableType = "InFo";
constexpr uint16_t kInfoTableId = 188;

class CarriedResources {
 public:
  virtual ~CarriedResources() = default;
  // The bytes of the resource with this id and type name (code page 936; compared without
  // regard to ASCII case). False when the program carries no such resource.
  virtual bool Find(uint16_t id, const std::string& type, std::string* bytes) const = 0;
};

// The key a resource is stored under: the type name in upper case (ASCII letters only) as
// hexadecimal digits of its bytes, "/" and the decimal id, e.g. "494E464F/188" for "InFo", 188.
// Upper-casing makes the lookup blind to case; the digits keep any code page 936 name intact.
std::string CarriedResourceKey(uint16_t id, const std::string& type);
