// ctest runs these tests a group at a time (one keyring, one lab per group) and would count a
// group in which nothing passed as passed. A run in which every case skipped, or no case matched
// the filter, ends with the code ctest is told means skipped, and a failure still ends as one.

#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    int status = RUN_ALL_TESTS();
    const auto& run = *::testing::UnitTest::GetInstance();
    if (status != 0 || run.failed_test_count() > 0 || run.successful_test_count() > 0) return status;
    if (run.test_to_run_count() == 0) {
        std::printf("no test matches --gtest_filter=%s\n", ::testing::GTEST_FLAG(filter).c_str());
    }
    return 77;
}
