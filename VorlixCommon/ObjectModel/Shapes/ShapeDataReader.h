#pragma once
// Typed member reads of the shape database's JSON files: a value of the wrong JSON type is
// refused instead of being converted.
#include <cstdint>
#include <stdexcept>
#include <string>

#include <json/value.h>

// A member holds a value of another JSON type than its key takes.
class ShapeDataTypeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace shapejson {

// One line of JSON, for messages.
std::string compactJson(const Json::Value& value);

// Each returns the default for a missing or null member and throws ShapeDataTypeError for a
// member of another type. The object itself must be a JSON object.
std::string readText(const Json::Value& object, const char* key, const std::string& fallback);
double readNumber(const Json::Value& object, const char* key, double fallback);
std::int32_t readInt(const Json::Value& object, const char* key, std::int32_t fallback);
bool readBool(const Json::Value& object, const char* key, bool fallback);
// Throws unless the value is an object.
void requireObject(const Json::Value& value, const char* what);

}  // namespace shapejson
