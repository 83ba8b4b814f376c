#pragma once
// Cases for tests/oracles/stream_oracle.py: the test collects what the engine produced with the
// inputs the oracle needs, writes them as JSON into its own folder and runs the script on them.
// Kinds and fields: see the script.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TempDir.h"

class OracleCase {
public:
    OracleCase(const std::string& kind, const std::string& name) { Text("kind", kind).Text("name", name); }

    OracleCase& Text(const char* key, const std::string& value) { return Field(key, "\"" + value + "\""); }
    OracleCase& Flag(const char* key, bool value) { return Field(key, value ? "true" : "false"); }
    OracleCase& Number(const char* key, double value) { return Field(key, Format(value)); }
    template <class T> OracleCase& Numbers(const char* key, const std::vector<T>& values)
    {
        return Field(key, List(values));
    }
    // One list per channel.
    template <class T> OracleCase& Channels(const char* key, const std::vector<std::vector<T>>& channels)
    {
        std::string s = "[";
        for (size_t i = 0; i < channels.size(); ++i)
            s += (i ? "," : "") + List(channels[i]);
        return Field(key, s + "]");
    }

    std::string Json() const { return "{" + m_fields + "}"; }

private:
    OracleCase& Field(const char* key, const std::string& value)
    {
        m_fields += (m_fields.empty() ? "\"" : ",\"") + std::string(key) + "\":" + value;
        return *this;
    }
    // JSON as Python reads it, with its NaN and Infinity.
    static std::string Format(double v)
    {
        if (std::isnan(v))
            return "NaN";
        if (std::isinf(v))
            return v > 0 ? "Infinity" : "-Infinity";
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.17g", v);
        return buffer;
    }
    template <class T> static std::string List(const std::vector<T>& values)
    {
        std::string s = "[";
        for (size_t i = 0; i < values.size(); ++i)
            s += (i ? "," : "") + Format(static_cast<double>(values[i]));
        return s + "]";
    }

    std::string m_fields;
};

// Runs an oracle script of tests/oracles with the given (already quoted) arguments; empty when it
// ends with 0, otherwise what it printed.
inline std::string RunOracleScript(const TempDir& dir, const std::string& script, const std::string& arguments)
{
    const std::string report = dir.file("oracle_report.txt");
    const std::string command = std::string(QUARNEL_PYTHON) + " '" + QUARNEL_ORACLES + "/" + script + "' " +
                                arguments + " >'" + report + "' 2>&1";
    const int rc = std::system(command.c_str());
    if (rc == 0)
        return "";
    std::ifstream in(report);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.empty() ? "oracle failed with status " + std::to_string(rc) : text;
}

// Empty when every case matches; otherwise what the oracle said (its worst mismatch).
inline std::string RunStreamOracle(const TempDir& dir, const std::vector<OracleCase>& cases)
{
    std::string json = "{\"cases\":[";
    for (size_t i = 0; i < cases.size(); ++i)
        json += (i ? ",\n" : "\n") + cases[i].Json();
    json += "]}\n";
    const std::string input = dir.file("oracle_cases.json");
    std::ofstream(input) << json;
    return RunOracleScript(dir, "stream_oracle.py", "'" + input + "'");
}
