// Query commands. Object numbers are checked against the object table; a refused query
// still answers in its usual shape (zeros, or 0 for "no contact"), so the peer never
// reads the answer of an earlier query as this one's. Nothing is changed then.
#include "show/command_file/query_commands.h"

#include <cmath>

#include "core/collision.h"
#include "core/object_table.h"
#include "core/probe.h"

namespace {

// True only when the given request line parses as an index from 0 to object_slot_count - 1, which
// is then written to *object. A failed parse or an out-of-range number leaves the caller to
// refuse.
bool object_of(const command_request* request, int line, int32_t* object) {
    return parameter_index(request->lines[line], 0, object_slot_count - 1, object) == 0;
}

// Writes each value as a real on its own line and returns command_done, so a handler can return
// this call directly.
int answer_three(command_answer* answer, double a, double b, double c) {
    command_answer_printf(answer, "%f\n%f\n%f\n", a, b, c);
    return command_done;
}

int answer_int(command_answer* answer, int value) {
    command_answer_printf(answer, "%d\n", value);
    return command_done;
}

// The answer of a refused query: the usual shape with no information.
int refuse_three(command_answer* answer) {
    answer_three(answer, 0.0, 0.0, 0.0);
    return command_refused;
}

// The single-integer counterpart of refuse_three: the answer is one 0 line, and the status is
// command_refused rather than command_done.
int refuse_int(command_answer* answer) {
    answer_int(answer, 0);
    return command_refused;
}

// Straight-line distance between two 3-vectors. For example, (0,0,0) and (3,4,0) give sqrt(9+16) =
// 5.
float distance_of(const float* p, const float* q) {
    const float dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

int command_query_position(const command_request* request, command_answer* answer) {
    int32_t object = 0;
    if (!object_of(request, 0, &object)) return refuse_three(answer);
    const float* p = mesh_transform[object][0].position;
    // Only z changes sign on the way out, so a stored position of (1, 2, 3) answers 1, 2, -3.
    return answer_three(answer, p[0], p[1], -p[2]);
}

int command_query_angles(const command_request* request, command_answer* answer) {
    int32_t object = 0;
    if (!object_of(request, 0, &object)) return refuse_three(answer);
    const float* a = mesh_transform[object][0].rotation;
    // Each stored angle is answered as 360 minus itself. A stored 90 answers 270, and a stored 0
    // answers 360, not 0.
    return answer_three(answer, 360.0f - a[0], 360.0f - a[1], 360.0f - a[2]);
}

int command_query_camera(const command_request*, command_answer* answer) {
    // Unlike the object position, the camera's x and y change sign and z is kept. The three angles
    // are answered as stored.
    const float eye[3] = {static_cast<float>(-camera_position[0]), static_cast<float>(-camera_position[1]),
                          static_cast<float>(camera_position[2])};
    command_answer_printf(answer, "%f\n%f\n%f\n%f\n%f\n%f\n", eye[0], eye[1], eye[2], camera_angles[0],
                          camera_angles[1], camera_angles[2]);
    return command_done;
}

int command_query_distance(const command_request* request, command_answer* answer) {
    float p[3], q[3];
    for (int k = 0; k < 3; ++k) {
        p[k] = parameter_real(request->lines[k]);
        q[k] = parameter_real(request->lines[3 + k]);
    }
    command_answer_printf(answer, "%f\n", static_cast<double>(distance_of(p, q)));
    return command_done;
}

int command_query_object_distance(const command_request* request, command_answer* answer) {
    int32_t a = 0, b = 0;
    // If either object number fails, the answer keeps the one-real shape with 0.0.
    if (!object_of(request, 0, &a) || !object_of(request, 1, &b)) {
        command_answer_printf(answer, "%f\n", 0.0);
        return command_refused;
    }
    const float d = distance_of(mesh_transform[a][0].position, mesh_transform[b][0].position);
    command_answer_printf(answer, "%f\n", static_cast<double>(d));
    return command_done;
}

int command_query_collision(const command_request* request, command_answer* answer) {
    int32_t a = 0, b = 0;
    if (!object_of(request, 0, &a) || !object_of(request, 1, &b)) return refuse_int(answer);
    return answer_int(answer, collision_test(a, b, 0, 0, 1) ? 1 : 0);
}

int command_query_touching(const command_request* request, command_answer* answer) {
    int32_t a = 0;
    if (!object_of(request, 0, &a)) return refuse_int(answer);
    for (int b = 0; b < object_slot_count; ++b) {
        // Only other objects count, and only those that are solid and whose header shows loaded
        // equal to exactly 1.
        if (!solid_flag[b] || object_header[b].loaded != 1 || b == a) continue;
        last_hit_mesh = 0;
        // The search stops at the first hit, so objects after it are not tested.
        if (collision_test(a, b, 0, 0, 1)) return answer_int(answer, 1);
    }
    return answer_int(answer, 0);
}

int command_query_probe_object(const command_request* request, command_answer* answer) {
    // The last line (L11) is read by the peer's format and not used.
    int32_t object = 0;
    float start[3], angles[3], step = 0, half = 0;
    if (!object_of(request, 0, &object) || parameter_reals(request, 1, 3, start) != 0 ||
        parameter_reals(request, 4, 3, angles) != 0 || parameter_reals(request, 7, 1, &step) != 0 ||
        parameter_reals(request, 9, 1, &half) != 0)
        return refuse_int(answer);
    const int steps = parameter_int(request->lines[8]);
    return answer_int(answer, probe_hits_object(object, start[0], start[1], start[2], angles[0], angles[1],
                                                angles[2], step, steps, half));
}

int command_query_probe_any(const command_request* request, command_answer* answer) {
    // The last line (L10) is read by the peer's format and not used.
    float start[3], angles[3], step = 0, half = 0;
    // The layout matches the object probe shifted up one line: start 0 to 2, angles 3 to 5, step
    // 6, count 7, half 8.
    if (parameter_reals(request, 0, 3, start) != 0 || parameter_reals(request, 3, 3, angles) != 0 ||
        parameter_reals(request, 6, 1, &step) != 0 || parameter_reals(request, 8, 1, &half) != 0)
        return refuse_int(answer);
    const int steps = parameter_int(request->lines[7]);
    return answer_int(answer, probe_hits_any(start[0], start[1], start[2], angles[0], angles[1], angles[2], step,
                                             steps, half));
}

int command_query_map_cell(const command_request* request, command_answer* answer) {
    int32_t a = 0, b = 0;
    // The grid is addressed row-major with 1024 cells per row, so a = 2, b = 5 reads cell 2053.
    // Out-of-range numbers answer 0, but the status stays command_done.
    if (parameter_index(request->lines[0], 1, 1023, &a) != 0 || parameter_index(request->lines[1], 1, 1022, &b) != 0)
        return answer_int(answer, 0);
    return answer_int(answer, cell_object_grid[a * 1024 + b]);
}

int command_query_keys(const command_request*, command_answer* answer) {
    // The answer has three parts: the raw key_state bytes, then eight digits with no separators,
    // then the raw joystick button bytes.
    command_answer_bytes(answer, key_state, sizeof key_state);
    // Both four-entry tables are sent in index order 2, 3, 0, 1.
    command_answer_printf(answer, "%d%d%d%d%d%d%d%d", arrow_keys[2], arrow_keys[3], arrow_keys[0], arrow_keys[1],
                          joystick_directions[2], joystick_directions[3], joystick_directions[0],
                          joystick_directions[1]);
    command_answer_bytes(answer, joystick_buttons, sizeof joystick_buttons);
    return command_done;
}

int command_query_mouse(const command_request*, command_answer* answer) {
    command_answer_printf(answer, "%f\n%f\n%d\n%d\n", mouse_position[0], mouse_position[1], mouse_buttons[0],
                          mouse_buttons[1]);
    return command_done;
}

int command_query_view(const command_request*, command_answer* answer) {
    // The answer is two integer lines: the view switch mode first, then the current pick hit.
    command_answer_printf(answer, "%d\n%d\n", view_switch.mode, pick_state.hit);
    return command_done;
}

int command_query_pick(const command_request*, command_answer* answer) {
    // This gives the stored previous hit, unlike command_query_view, which answers the current
    // one.
    return answer_int(answer, pick_state.previous_hit);
}

int command_query_impact(const command_request*, command_answer* answer) {
    return answer_int(answer, impact_event_take());
}
