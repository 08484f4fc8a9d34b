/*
 * Gathers the facts a virus report prints. ReportInputOf turns a scan's records into report input,
 * measuring file samples on disk through ReadReportSample and copying the size of list samples,
 * then adds the findings. CurrentReportClock supplies time and date separately, and the caller
 * joins the two.
 */
#include "cleaner/removal/report_facts.h"

#include <windows.h>

#include "common/native_path.h"

namespace purgex {

ReportSample ReadReportSample(const std::wstring& path) {
    ReportSample sample;
    sample.path = path;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // A failed query or a folder still yields a sample with its path, so the report loses no row.
    if (GetFileAttributesExW(suite::NativePath(path).c_str(), GetFileExInfoStandard, &data) &&
        !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // Widened before the shift, since shifting a 32-bit value by 32 is undefined: high 1 and
        // low 5 give 4294967301.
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

ReportInput ReportInputOf(const std::vector<Sample>& samples, const Findings& findings) {
    ReportInput input;
    for (const Sample& sample : samples) {
        if (!sample.fromList) {
            input.samples.push_back(ReadReportSample(sample.path));
            continue;
        }
        ReportSample listed;
        listed.path = sample.path;
        listed.size = sample.size;
        listed.fromList = true;
        input.samples.push_back(std::move(listed));
    }
    for (const RegistryFinding& finding : findings.registry)
        input.registry.push_back({finding.valueName, finding.location});
    for (const ProcessFinding& finding : findings.processes)
        input.processes.push_back(finding.executablePath);
    for (const FileFinding& finding : findings.files) input.files.push_back(finding.path);
    return input;
}

ReportClock CurrentReportClock() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    wchar_t time[128] = {}, date[128] = {};
    ReportClock clock;
    // Both texts come from the one reading in `now`, so midnight cannot fall between them. A
    // failed format leaves its text empty.
    if (GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &now, nullptr, time, 128) > 0) clock.time = time;
    if (GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &now, nullptr, date, 128, nullptr) > 0)
        clock.date = date;
    return clock;
}

}  // namespace purgex
