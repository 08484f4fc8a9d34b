#include "cleaner/removal/report_facts.h"

#include <windows.h>

#include "common/native_path.h"

namespace purgex {

ReportSample ReadReportSample(const std::wstring& path) {
    ReportSample sample;
    sample.path = path;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(suite::NativePath(path).c_str(), GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        sample.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        sample.attributes = data.dwFileAttributes;
    }
    return sample;
}

std::vector<ReportSample> ReadReportSamples(const std::vector<std::wstring>& paths) {
    std::vector<ReportSample> samples;
    samples.reserve(paths.size());
    for (const std::wstring& path : paths) samples.push_back(ReadReportSample(path));
    return samples;
}

ReportClock CurrentReportClock() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t time[128] = {}, date[128] = {};
    ReportClock clock;
    if (GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &now, nullptr, time, 128) > 0) clock.time = time;
    if (GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 128, nullptr) > 0)
        clock.date = date;
    return clock;
}

}  // namespace purgex
