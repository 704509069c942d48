// The .NET peer of the save tests: the game's save records as plain [Serializable] classes, read and
// written by the class library's own BinaryFormatter under Mono.
//   dump FILE              deserialize FILE and print the tree as the save tool's JSON
//   write JSON FILE        build the tree from the save tool's JSON and serialize it to FILE
//   bench JSON ITERATIONS  time Serialize and Deserialize of that tree in memory
// Build it as Assembly-CSharp.exe so that the records live in the library the game's saves name.
using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

[Serializable] public class SaveData {
    public WalletData walletData;
    public SingleData singleData;
    public GameProgress gameProgress;
}

[Serializable] public class WalletData {
    public int gold;
    public int diamond;
    public int energy;
    public int gameLevel;
    public int[] toolNums;
    public bool removeAds;
    public int festivalGold;
}

[Serializable] public class SingleData {
    public int storySection;
    public int m3gGuide;
    public long lastTime;
    public bool unlimitOpen;
    public long unlimitTime;
    public int unlimitNum;
    public int videoNum;
    public int videoDay;
    public int packId;
    public int packCountTime;
    public long packTime;
    public int winCount = -1;
    public bool winStreakOpen;
    public int dailyDay = -1;
    public int dailyNum;
    public int dailyTotal;
    public int passLv;
    public int passExp;
    public int passPlayCount;
    public bool buyGoldPass;
    public int passStartDay;
    public List<int> passFreeClaimList = new List<int>();
    public List<int> passGoldClaimList = new List<int>();
    public int languageId;
    public int openSummerTime;
    public int videoPumpkinNum;
    public int videoPumpkinDay;
}

[Serializable] public class GameProgress {
    public int currentLevel;
    public int currentRoom;
    public int selectLevel;
    public int selectRoom;
    public List<Level> levelDatas;
    public List<Level> festivalDatas;
    public int festivalRoom;
    public int festivalIndex;
}

[Serializable] public class Level {
    public bool isUnlock;
    public List<RoomData> roomDatas;
}

[Serializable] public class RoomData {
    public int roomId;
    public int festivalGold;
    public bool isUnlock;
    public Dictionary<string, StepData> steps;
    public List<StepData> stepList;
}

[Serializable] public class StepData {
    public bool isUnlock;
    public int selectIndex;
    public bool watchVideo;
    public string stepName;
    public long lastTime;
}

// ---------------- a small JSON reader (objects keep their key order) ----------------

class JObject { public List<KeyValuePair<string, object>> Items = new List<KeyValuePair<string, object>>();
    public object this[string k] { get { foreach (var kv in Items) if (kv.Key == k) return kv.Value; throw new Exception("missing " + k); } }
}

class JsonReader {
    readonly string s; int i;
    public JsonReader(string text) { s = text; }
    public static object Parse(string text) { var r = new JsonReader(text); var v = r.Value(); r.Ws(); if (r.i != r.s.Length) throw new Exception("trailing text"); return v; }
    void Ws() { while (i < s.Length && char.IsWhiteSpace(s[i])) i++; }
    object Value() {
        Ws();
        char c = s[i];
        if (c == '{') { i++; var o = new JObject(); Ws(); if (s[i] == '}') { i++; return o; }
            for (;;) { Ws(); string k = Str(); Ws(); Expect(':'); var v = Value(); o.Items.Add(new KeyValuePair<string, object>(k, v)); Ws();
                if (s[i] == ',') { i++; continue; } Expect('}'); return o; } }
        if (c == '[') { i++; var a = new List<object>(); Ws(); if (s[i] == ']') { i++; return a; }
            for (;;) { a.Add(Value()); Ws(); if (s[i] == ',') { i++; continue; } Expect(']'); return a; } }
        if (c == '"') return Str();
        if (s.Substring(i).StartsWith("true")) { i += 4; return true; }
        if (s.Substring(i).StartsWith("false")) { i += 5; return false; }
        if (s.Substring(i).StartsWith("null")) { i += 4; return null; }
        int start = i; while (i < s.Length && (s[i] == '-' || char.IsDigit(s[i]))) i++;
        return long.Parse(s.Substring(start, i - start), CultureInfo.InvariantCulture);
    }
    void Expect(char c) { if (s[i] != c) throw new Exception("expected " + c + " at " + i); i++; }
    string Str() {
        Expect('"'); var b = new StringBuilder();
        for (;;) { char c = s[i++]; if (c == '"') return b.ToString();
            if (c != '\\') { b.Append(c); continue; }
            char e = s[i++];
            switch (e) { case 'n': b.Append('\n'); break; case 't': b.Append('\t'); break; case 'r': b.Append('\r'); break;
                case 'b': b.Append('\b'); break; case 'f': b.Append('\f'); break;
                case 'u': b.Append((char)Convert.ToInt32(s.Substring(i, 4), 16)); i += 4; break;
                default: b.Append(e); break; } }
    }
}

// ---------------- the save tool's JSON, both ways ----------------

static class Tree {
    static int I(object o) { return checked((int)(long)o); }
    static long L(object o) { return (long)o; }
    static bool B(object o) { return (bool)o; }

    public static SaveData Build(JObject j) {
        var d = new SaveData();
        var w = (JObject)j["walletData"];
        d.walletData = new WalletData { gold = I(w["gold"]), diamond = I(w["diamond"]), energy = I(w["energy"]),
            gameLevel = I(w["gameLevel"]), removeAds = B(w["removeAds"]), festivalGold = I(w["festivalGold"]) };
        var tools = (List<object>)w["toolNums"];
        d.walletData.toolNums = new int[tools.Count];
        for (int k = 0; k < tools.Count; k++) d.walletData.toolNums[k] = I(tools[k]);
        var s = (JObject)j["singleData"];
        d.singleData = new SingleData { storySection = I(s["storySection"]), m3gGuide = I(s["m3gGuide"]), lastTime = L(s["lastTime"]),
            unlimitOpen = B(s["unlimitOpen"]), unlimitTime = L(s["unlimitTime"]), unlimitNum = I(s["unlimitNum"]),
            videoNum = I(s["videoNum"]), videoDay = I(s["videoDay"]), packId = I(s["packId"]), packCountTime = I(s["packCountTime"]),
            packTime = L(s["packTime"]), winCount = I(s["winCount"]), winStreakOpen = B(s["winStreakOpen"]), dailyDay = I(s["dailyDay"]),
            dailyNum = I(s["dailyNum"]), dailyTotal = I(s["dailyTotal"]), passLv = I(s["passLv"]), passExp = I(s["passExp"]),
            passPlayCount = I(s["passPlayCount"]), buyGoldPass = B(s["buyGoldPass"]), passStartDay = I(s["passStartDay"]),
            languageId = I(s["languageId"]), openSummerTime = I(s["openSummerTime"]), videoPumpkinNum = I(s["videoPumpkinNum"]),
            videoPumpkinDay = I(s["videoPumpkinDay"]) };
        foreach (var x in (List<object>)s["passFreeClaimList"]) d.singleData.passFreeClaimList.Add(I(x));
        foreach (var x in (List<object>)s["passGoldClaimList"]) d.singleData.passGoldClaimList.Add(I(x));
        var g = (JObject)j["gameProgress"];
        d.gameProgress = new GameProgress { currentLevel = I(g["currentLevel"]), currentRoom = I(g["currentRoom"]),
            selectLevel = I(g["selectLevel"]), selectRoom = I(g["selectRoom"]), levelDatas = Levels(g["levelDatas"]),
            festivalDatas = Levels(g["festivalDatas"]), festivalRoom = I(g["festivalRoom"]), festivalIndex = I(g["festivalIndex"]) };
        return d;
    }

    static List<Level> Levels(object o) {
        if (o == null) return null;
        var list = new List<Level>();
        foreach (JObject l in (List<object>)o) {
            var level = new Level { isUnlock = B(l["isUnlock"]), roomDatas = new List<RoomData>() };
            foreach (JObject r in (List<object>)l["roomDatas"]) {
                var room = new RoomData { roomId = I(r["roomId"]), festivalGold = I(r["festivalGold"]), isUnlock = B(r["isUnlock"]),
                    steps = new Dictionary<string, StepData>() };
                foreach (var kv in ((JObject)r["steps"]).Items) room.steps.Add(kv.Key, Step((JObject)kv.Value));
                if (r["stepList"] != null) {
                    room.stepList = new List<StepData>();
                    foreach (JObject st in (List<object>)r["stepList"]) room.stepList.Add(Step(st));
                }
                level.roomDatas.Add(room);
            }
            list.Add(level);
        }
        return list;
    }

    static StepData Step(JObject st) {
        return new StepData { isUnlock = B(st["isUnlock"]), selectIndex = I(st["selectIndex"]), watchVideo = B(st["watchVideo"]),
            stepName = (string)st["stepName"], lastTime = L(st["lastTime"]) };
    }

    // ---- printing ----
    static void Str(StringBuilder b, string s) {
        if (s == null) { b.Append("null"); return; }
        b.Append('"');
        foreach (char c in s) {
            if (c == '"') b.Append("\\\""); else if (c == '\\') b.Append("\\\\");
            else if (c < 0x20) b.Append("\\u").Append(((int)c).ToString("x4")); else b.Append(c);
        }
        b.Append('"');
    }
    static void Key(StringBuilder b, string k, ref bool first) { if (!first) b.Append(','); first = false; Str(b, k); b.Append(':'); }
    static string Bool(bool v) { return v ? "true" : "false"; }

    public static string Print(SaveData d) {
        var b = new StringBuilder();
        bool f = true;
        b.Append('{');
        Key(b, "walletData", ref f); Wallet(b, d.walletData);
        Key(b, "singleData", ref f); Single(b, d.singleData);
        Key(b, "gameProgress", ref f); Progress(b, d.gameProgress);
        b.Append('}');
        return b.ToString();
    }
    static void Ints(StringBuilder b, IEnumerable<int> xs) {
        if (xs == null) { b.Append("null"); return; }
        b.Append('['); bool f = true; foreach (int x in xs) { if (!f) b.Append(','); f = false; b.Append(x); } b.Append(']');
    }
    static void Wallet(StringBuilder b, WalletData w) {
        bool f = true; b.Append('{');
        Key(b, "gold", ref f); b.Append(w.gold); Key(b, "diamond", ref f); b.Append(w.diamond);
        Key(b, "energy", ref f); b.Append(w.energy); Key(b, "gameLevel", ref f); b.Append(w.gameLevel);
        Key(b, "toolNums", ref f); Ints(b, w.toolNums); Key(b, "removeAds", ref f); b.Append(Bool(w.removeAds));
        Key(b, "festivalGold", ref f); b.Append(w.festivalGold);
        b.Append('}');
    }
    static void Single(StringBuilder b, SingleData s) {
        bool f = true; b.Append('{');
        Key(b, "storySection", ref f); b.Append(s.storySection); Key(b, "m3gGuide", ref f); b.Append(s.m3gGuide);
        Key(b, "lastTime", ref f); b.Append(s.lastTime); Key(b, "unlimitOpen", ref f); b.Append(Bool(s.unlimitOpen));
        Key(b, "unlimitTime", ref f); b.Append(s.unlimitTime); Key(b, "unlimitNum", ref f); b.Append(s.unlimitNum);
        Key(b, "videoNum", ref f); b.Append(s.videoNum); Key(b, "videoDay", ref f); b.Append(s.videoDay);
        Key(b, "packId", ref f); b.Append(s.packId); Key(b, "packCountTime", ref f); b.Append(s.packCountTime);
        Key(b, "packTime", ref f); b.Append(s.packTime); Key(b, "winCount", ref f); b.Append(s.winCount);
        Key(b, "winStreakOpen", ref f); b.Append(Bool(s.winStreakOpen)); Key(b, "dailyDay", ref f); b.Append(s.dailyDay);
        Key(b, "dailyNum", ref f); b.Append(s.dailyNum); Key(b, "dailyTotal", ref f); b.Append(s.dailyTotal);
        Key(b, "passLv", ref f); b.Append(s.passLv); Key(b, "passExp", ref f); b.Append(s.passExp);
        Key(b, "passPlayCount", ref f); b.Append(s.passPlayCount); Key(b, "buyGoldPass", ref f); b.Append(Bool(s.buyGoldPass));
        Key(b, "passStartDay", ref f); b.Append(s.passStartDay);
        Key(b, "passFreeClaimList", ref f); Ints(b, s.passFreeClaimList);
        Key(b, "passGoldClaimList", ref f); Ints(b, s.passGoldClaimList);
        Key(b, "languageId", ref f); b.Append(s.languageId); Key(b, "openSummerTime", ref f); b.Append(s.openSummerTime);
        Key(b, "videoPumpkinNum", ref f); b.Append(s.videoPumpkinNum); Key(b, "videoPumpkinDay", ref f); b.Append(s.videoPumpkinDay);
        b.Append('}');
    }
    static void Progress(StringBuilder b, GameProgress g) {
        bool f = true; b.Append('{');
        Key(b, "currentLevel", ref f); b.Append(g.currentLevel); Key(b, "currentRoom", ref f); b.Append(g.currentRoom);
        Key(b, "selectLevel", ref f); b.Append(g.selectLevel); Key(b, "selectRoom", ref f); b.Append(g.selectRoom);
        Key(b, "levelDatas", ref f); Levels(b, g.levelDatas); Key(b, "festivalDatas", ref f); Levels(b, g.festivalDatas);
        Key(b, "festivalRoom", ref f); b.Append(g.festivalRoom); Key(b, "festivalIndex", ref f); b.Append(g.festivalIndex);
        b.Append('}');
    }
    static void Levels(StringBuilder b, List<Level> levels) {
        if (levels == null) { b.Append("null"); return; }
        b.Append('['); bool fl = true;
        foreach (var l in levels) {
            if (!fl) b.Append(','); fl = false;
            bool f = true; b.Append('{');
            Key(b, "isUnlock", ref f); b.Append(Bool(l.isUnlock));
            Key(b, "roomDatas", ref f); b.Append('['); bool fr = true;
            foreach (var r in l.roomDatas) {
                if (!fr) b.Append(','); fr = false;
                bool g = true; b.Append('{');
                Key(b, "roomId", ref g); b.Append(r.roomId); Key(b, "festivalGold", ref g); b.Append(r.festivalGold);
                Key(b, "isUnlock", ref g); b.Append(Bool(r.isUnlock));
                Key(b, "steps", ref g);
                if (r.steps == null) b.Append("null"); else {
                    b.Append('{'); bool fs = true;
                    foreach (var kv in r.steps) { Key(b, kv.Key, ref fs); Step(b, kv.Value); }
                    b.Append('}');
                }
                Key(b, "stepList", ref g);
                if (r.stepList == null) b.Append("null"); else {
                    b.Append('['); bool fs = true;
                    foreach (var st in r.stepList) { if (!fs) b.Append(','); fs = false; Step(b, st); }
                    b.Append(']');
                }
                b.Append('}');
            }
            b.Append("]}");
        }
        b.Append(']');
    }
    static void Step(StringBuilder b, StepData s) {
        bool f = true; b.Append('{');
        Key(b, "isUnlock", ref f); b.Append(Bool(s.isUnlock)); Key(b, "selectIndex", ref f); b.Append(s.selectIndex);
        Key(b, "watchVideo", ref f); b.Append(Bool(s.watchVideo)); Key(b, "stepName", ref f); Str(b, s.stepName);
        Key(b, "lastTime", ref f); b.Append(s.lastTime);
        b.Append('}');
    }
}

static class SaveInterop {
    static int Main(string[] args) {
        var stdout = new StreamWriter(Console.OpenStandardOutput(), new UTF8Encoding(false));
        try {
            if (args.Length == 2 && args[0] == "dump") {
                SaveData d;
                using (var f = File.OpenRead(args[1])) d = (SaveData)new BinaryFormatter().Deserialize(f);
                stdout.Write(Tree.Print(d));
            } else if (args.Length == 3 && args[0] == "write") {
                var d = Tree.Build((JObject)JsonReader.Parse(File.ReadAllText(args[1], Encoding.UTF8)));
                using (var f = File.Create(args[2])) new BinaryFormatter().Serialize(f, d);
            } else if (args.Length == 3 && args[0] == "bench") {
                var d = Tree.Build((JObject)JsonReader.Parse(File.ReadAllText(args[1], Encoding.UTF8)));
                int n = int.Parse(args[2], CultureInfo.InvariantCulture);
                var bf = new BinaryFormatter();
                var ms = new MemoryStream();
                for (int k = 0; k < n / 10 + 10; k++) { ms.SetLength(0); bf.Serialize(ms, d); ms.Position = 0; bf.Deserialize(ms); }
                var sw = Stopwatch.StartNew();
                for (int k = 0; k < n; k++) { ms.SetLength(0); bf.Serialize(ms, d); }
                double enc = sw.Elapsed.TotalMilliseconds * 1000.0 / n;
                byte[] bytes = ms.ToArray();
                sw.Restart();
                for (int k = 0; k < n; k++) { using (var rs = new MemoryStream(bytes)) bf.Deserialize(rs); }
                double dec = sw.Elapsed.TotalMilliseconds * 1000.0 / n;
                stdout.Write(string.Format(CultureInfo.InvariantCulture, "encode_us={0:F2} decode_us={1:F2} bytes={2}\n", enc, dec, bytes.Length));
            } else {
                Console.Error.WriteLine("usage: dump FILE | write JSON FILE | bench JSON ITERATIONS");
                return 2;
            }
        } catch (Exception e) {
            Console.Error.WriteLine(e.ToString());
            return 1;
        }
        stdout.Flush();
        return 0;
    }
}
