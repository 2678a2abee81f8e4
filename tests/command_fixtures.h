// Request texts run as the poll runs them, without the request file: the set-up that the
// command tests share.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "show/command_file/command_file.h"

// The request these bytes make, as the poll reads it.
inline command_request request_of(const std::string& bytes) {
    command_request request;
    command_request_read(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &request);
    return request;
}

// What a request text gave: the handler's result and the answer it left.
struct request_outcome {
    int result;
    bool answered;
    std::string answer;
};

inline request_outcome request_outcome_of(const std::string& text) {
    const command_request request = request_of(text);
    command_answer answer = {};
    const int result = command_run(&request, &answer);
    return {result, answer.present, std::string(reinterpret_cast<const char*>(answer.bytes), answer.size)};
}

// Runs a request of a command that never answers: its result, and a failure when it
// answered all the same.
inline int run(const std::string& text) {
    const request_outcome outcome = request_outcome_of(text);
    EXPECT_FALSE(outcome.answered) << text;
    return outcome.result;
}

// Runs a query: its result and answer, and a failure when it left no answer.
inline request_outcome ask(const std::string& text) {
    request_outcome outcome = request_outcome_of(text);
    EXPECT_TRUE(outcome.answered) << text;
    return outcome;
}
