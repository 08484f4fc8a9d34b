// What the quarantine window names before it puts a service or task back.
#include <gtest/gtest.h>

#include "cleaner/quarantine/quarantine_rows.h"

namespace purgex::quarantine {
namespace {

TEST(QuarantineRows, WhatAServiceOrTaskWouldStartAndAsWhom) {
    Item service;
    service.kind = ItemKind::Service;
    service.service->imagePath = L"\"C:\\v\\copy.exe\" -k";
    EXPECT_EQ(WhatItemStarts(service).program, L"\"C:\\v\\copy.exe\" -k");
    EXPECT_EQ(WhatItemStarts(service).account, L"LocalSystem");  // the manager's for none
    service.service->account = L"NT AUTHORITY\\LocalService";
    EXPECT_EQ(WhatItemStarts(service).account, L"NT AUTHORITY\\LocalService");

    Item task;
    task.kind = ItemKind::Task;
    task.task->definition =
        L"<Task><Principals><Principal id=\"Author\">\r\n  <UserId> S-1-5-18 "
        L"</UserId>\r\n</Principal></Principals>"
        L"<Actions><Exec><Command>C:\\v\\a.exe</Command><Arguments>-q</Arguments></Exec>"
        L"<Exec><Command>b.exe</Command></Exec></Actions></Task>";
    EXPECT_EQ(WhatItemStarts(task).program, L"C:\\v\\a.exe -q; b.exe");
    EXPECT_EQ(WhatItemStarts(task).account, L"S-1-5-18");
    // A group when no user is named; a user outside the principal is not its.
    EXPECT_EQ(TaskAccount(L"<UserId>x</UserId><Principal><GroupId>S-1-5-32-545</GroupId></Principal>"),
              L"S-1-5-32-545");
    EXPECT_EQ(TaskAccount(L"<Principal><UserId>"), L"");
    EXPECT_EQ(TaskAccount(L"<Task/>"), L"");
    task.task->definition = L"<Task><Actions><Exec><Command>c.exe</Command></Exec></Actions></Task>";
    EXPECT_EQ(WhatItemStarts(task).account, L"?");

    Item file;
    file.file.path = L"D:\\a.exe";
    EXPECT_TRUE(WhatItemStarts(file).program.empty());
}

}  // namespace
}  // namespace purgex::quarantine
