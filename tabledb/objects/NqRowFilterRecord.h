#pragma once

// The row a dataset is looking at (its current row, or the row being filtered), as the filter reads it.

#include "NqEDataSet.h"
#include "TNqFilterRecord.h"

namespace nqdataset_detail {

class TRowFilterRecord final : public TNqFilterRecord {
public:
    explicit TRowFilterRecord(TNqEDataSet& dataSet) : FDataSet(dataSet) {}

    [[nodiscard]] std::optional<TNqFilterField> FindField(std::string_view name) const override;
    [[nodiscard]] bool IsNull(int field) override;
    [[nodiscard]] std::int64_t IntegerValue(int field) override;
    [[nodiscard]] double FloatValue(int field) override;
    [[nodiscard]] bool BooleanValue(int field) override;
    [[nodiscard]] double DateTimeValue(int field) override;
    [[nodiscard]] std::string StringValue(int field) override;

private:
    TNqEDataSet& FDataSet;
};

} // namespace nqdataset_detail
