#include "UndoBudgetIni.h"

#include "ConfigKeys.h"

int64_t UndoBudgetBytes(const TIniFile& Ini) {
    int mib = Ini.ReadInteger(ConfigKeys::Config, UndoBudgetKey, UndoBudgetDefaultMiB);
    if (mib < 1 || mib > 2048)
        mib = UndoBudgetDefaultMiB;
    return int64_t{mib} << 20;
}
