// libFuzzer target of the command-file interface: any request bytes go through the
// reader, every parameter conversion and the dispatch of the commands that need
// neither files nor a GL context nor audio. scripts/fuzz.sh builds it with clang and
// runs it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "show/command_file/command_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    command_request request;
    command_request_read(data, size, &request);
    if (request.code[3] != 0 || strlen(request.code) > 3) __builtin_trap();
    for (const auto& line : request.lines) {
        if (line[command_line_size - 1] != 0) __builtin_trap();
        parameter_int(line);
        parameter_flag(line);
        float real = 0.0f;
        if (parameter_real_finite(line, &real) == 0 && !std::isfinite(real)) __builtin_trap();
        int32_t index = -1;
        if (parameter_index(line, 0, 7999, &index) == 0 && (index < 0 || index > 7999)) __builtin_trap();
    }
    // "LA" ends the process by design; the commands that open a file named in the request
    // (models, textures, shaders, maps, music) need a data tree, a GL context or audio.
    static const char* const file_commands[] = {"BA", "HB", "IB", "EA", "RB", "SA", "OC", "QC", "IC", "DA"};
    bool opens_files = false;
    for (const char* code : file_commands)
        if (command_code_index(code) == command_code_index(request.code)) opens_files = true;
    if (command_handler_find(request.code) != &command_quit && !opens_files) {
        const uint8_t mode = command_poll_mode;
        command_answer answer{};
        command_run(&request, &answer);
        if (answer.size > command_answer_capacity) __builtin_trap();
        command_poll_mode = mode;
    }
    return 0;
}
