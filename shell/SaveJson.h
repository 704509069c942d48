#pragma once
// JSON forms of the save records. The cloud form is what the cloud copy stores for each of WalletData,
// SingleData and GameProgress: field names as keys in record order, a room's steps only as `stepList`.
// The tool form is the whole SaveData as the save tool prints it: the same, plus each room's `steps` as an
// object keyed by step name, and null for absent lists.
#include <nlohmann/json_fwd.hpp>

#include "shell/SaveData.h"

// Which of the two forms above.
enum class JsonForm { Cloud, Tool };

// How strictly JSON is taken in. Cloud data may lack fields (the database drops empty lists and older
// builds wrote fewer fields): missing keys keep the constructed value and unknown keys are ignored. Tool
// input must name every field and nothing else, so a typo in a hand-edited file is caught.
enum class JsonRead { Lenient, Strict };

// One record in the cloud form (GameProgress in either form).
nlohmann::ordered_json ToJson(const WalletData& w);
nlohmann::ordered_json ToJson(const SingleData& s);
nlohmann::ordered_json ToJson(const GameProgress& g, JsonForm form = JsonForm::Cloud);
// The whole tree in the tool form.
nlohmann::ordered_json ToJson(const SaveData& d);

// Each throws SaveDataError naming the offending field.
WalletData WalletFromJson(const nlohmann::ordered_json& j, JsonRead mode = JsonRead::Lenient);
SingleData SingleFromJson(const nlohmann::ordered_json& j, JsonRead mode = JsonRead::Lenient);
GameProgress ProgressFromJson(const nlohmann::ordered_json& j, JsonForm form = JsonForm::Cloud,
                              JsonRead mode = JsonRead::Lenient);
// The whole tree from the tool form, strictly.
SaveData SaveFromJson(const nlohmann::ordered_json& j);
