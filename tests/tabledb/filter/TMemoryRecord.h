#pragma once

#include "TNqFilterRecord.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// A small table held in memory, one row current at a time, for running filters without a database file.
// Each value is stored in the form the filter asks for: int64 for integer kinds, double for floats and
// date/time kinds, bool for booleans, text for strings and blobs.
class TMemoryRecord : public TNqFilterRecord {
public:
    using TValue = std::variant<std::int64_t, double, bool, std::string>;

    void AddField(std::string Name, TFieldType Type) { Fields.push_back({std::move(Name), Type}); }
    void AddRow(std::vector<TValue> Values) { Rows.push_back(std::move(Values)); }
    void SelectRow(std::size_t Row) { Current = Row; }
    [[nodiscard]] std::size_t RowCount() const { return Rows.size(); }
    // Reading this field throws, to show that a value was never asked for.
    void SetForbiddenField(int Field) { Forbidden = Field; }
    void SetNullField(int Field) { Null = Field; }

    [[nodiscard]] std::optional<TNqFilterField> FindField(std::string_view Name) const override {
        for (std::size_t i = 0; i < Fields.size(); ++i)
            if (SameNoCase(Fields[i].first, Name))
                return TNqFilterField{static_cast<int>(i), Fields[i].second};
        return std::nullopt;
    }
    [[nodiscard]] bool IsNull(int Field) override { return Field == Null; }
    [[nodiscard]] std::int64_t IntegerValue(int Field) override { return Get<std::int64_t>(Field); }
    [[nodiscard]] double FloatValue(int Field) override { return Get<double>(Field); }
    [[nodiscard]] bool BooleanValue(int Field) override { return Get<bool>(Field); }
    [[nodiscard]] double DateTimeValue(int Field) override { return Get<double>(Field); }
    [[nodiscard]] std::string StringValue(int Field) override { return Get<std::string>(Field); }

private:
    static bool SameNoCase(std::string_view A, std::string_view B) {
        if (A.size() != B.size())
            return false;
        for (std::size_t i = 0; i < A.size(); ++i) {
            auto Lower = [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; };
            if (Lower(A[i]) != Lower(B[i]))
                return false;
        }
        return true;
    }

    template <typename T>
    T Get(int Field) {
        if (Field == Forbidden)
            throw std::logic_error("field " + Fields.at(static_cast<std::size_t>(Field)).first + " was read");
        const TValue& Value = Rows.at(Current).at(static_cast<std::size_t>(Field));
        if (const T* Typed = std::get_if<T>(&Value))
            return *Typed;
        throw std::logic_error("field " + Fields.at(static_cast<std::size_t>(Field)).first +
                               " read as another kind");
    }

    std::vector<std::pair<std::string, TFieldType>> Fields;
    std::vector<std::vector<TValue>> Rows;
    std::size_t Current = 0;
    int Forbidden = -1;
    int Null = -1;
};
