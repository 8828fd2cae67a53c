#include "LowVoltageMark.h"

bool IsLowVoltage(const std::string& Voltage) {
    return Voltage == "1.8V";
}

std::string WithLowVoltageMark(const std::string& Name, const std::string& Voltage, const TMainTexts& Texts) {
    return IsLowVoltage(Voltage) ? Name + " [" + Texts.sLowVoltageMark + "]" : Name;
}
