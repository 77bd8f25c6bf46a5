/*
 * Reads typed members from JSON objects for the shape parsers. Each reader fetches the member,
 * returns the fallback when it is null, and throws with the key's name when the type does not fit,
 * so callers can report the error in one place.
 */
#include "VorlixCommon/ObjectModel/Shapes/ShapeDataReader.h"

#include <json/writer.h>

namespace shapejson {

std::string compactJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

namespace {

[[noreturn]] void wrongType(const char* key, const char* expected)
{
    throw ShapeDataTypeError(std::string("'") + key + "' must be " + expected);
}

const Json::Value& member(const Json::Value& object, const char* key)
{
    // Json::Value's operator[] raises an error on a value that is neither an object nor null, so
    // other values are answered with null and the reader gives its fallback.
    if (!object.isObject())
        return Json::Value::nullSingleton();
    return object[key];
}

// Looks at the stored type, so a boolean or a text such as "5" does not count as a number.
bool isNumber(const Json::Value& value)
{
    return value.type() == Json::intValue || value.type() == Json::uintValue || value.type() == Json::realValue;
}

}  // namespace

std::string readText(const Json::Value& object, const char* key, const std::string& fallback)
{
    const Json::Value& value = member(object, key);
    if (value.isNull())
        return fallback;
    if (!value.isString())
        wrongType(key, "a text");
    return value.asString();
}

double readNumber(const Json::Value& object, const char* key, double fallback)
{
    const Json::Value& value = member(object, key);
    if (value.isNull())
        return fallback;
    if (!isNumber(value))
        wrongType(key, "a number");
    return value.asDouble();
}

std::int32_t readInt(const Json::Value& object, const char* key, std::int32_t fallback)
{
    const Json::Value& value = member(object, key);
    if (value.isNull())
        return fallback;
    // A real number without a fraction is accepted: 3.0 reads as 3, while 3.5 and 3000000000 throw
    // because isInt also checks the 32-bit range.
    if (!isNumber(value) || !value.isInt())
        wrongType(key, "an integer");
    return value.asInt();
}

bool readBool(const Json::Value& object, const char* key, bool fallback)
{
    const Json::Value& value = member(object, key);
    if (value.isNull())
        return fallback;
    if (!value.isBool())
        wrongType(key, "true or false");
    return value.asBool();
}

void requireObject(const Json::Value& value, const char* what)
{
    if (!value.isObject())
        throw ShapeDataTypeError(std::string(what) + " must be an object");
}

}  // namespace shapejson
