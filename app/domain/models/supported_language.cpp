#include "domain/models/supported_language.h"

#include <QHash>

namespace {

const char *const codeRunPythonSample = R"wf(import sys

def greet(name):
    return f"Hello, {name}!"

for name in ["World", "Wrenfold", "Developer"]:
    print(greet(name))
print()

# Generator untuk deret Fibonacci: menghasilkan n angka pertama
def fibonacci(n):
    a, b = 0, 1
    for _ in range(n):
        yield a
        a, b = b, a + b

print("Fibonacci:", list(fibonacci(10)))
print("Python version:", sys.version.split()[0])
)wf";

const char *const codeRunJavascriptSample = R"wf(const greet = (name) => `Hello, ${name}!`;

for (const name of ["World", "Wrenfold", "Developer"]) {
  console.log(greet(name));
}
console.log();

async function main() {
  await new Promise((resolve) => setTimeout(resolve, 0));
  console.log("Async works ✅");
  console.log("Node:", process.version);
}

main();
)wf";

const char *const codeRunTypescriptSample = R"wf(interface Greeter {
  greet(name: string): string;
}

class FriendlyGreeter implements Greeter {
  constructor(private greeting: string) {}

  greet(name: string): string {
    return `${this.greeting}, ${name}!`;
  }
}

const greeter = new FriendlyGreeter("Hello");
for (const name of ["World", "Wrenfold", "TypeScript"]) {
  console.log(greeter.greet(name));
}
)wf";

const char *const codeRunGoSample = R"wf(package main

import (
	"fmt"
	"runtime"
)

func main() {
	for _, name := range []string{"World", "Wrenfold", "Go"} {
		fmt.Printf("Hello, %s!\n", name)
	}
	fmt.Println()
	fmt.Printf("Go %s on %s/%s\n", runtime.Version(), runtime.GOOS, runtime.GOARCH)
}
)wf";

const char *const codeRunPhpSample = R"wf(<?php
function greet(string $name): string {
    return "Hello, $name!";
}

foreach (["World", "Wrenfold", "PHP"] as $name) {
    echo greet($name) . PHP_EOL;
}
echo PHP_EOL;
echo "PHP " . PHP_VERSION . PHP_EOL;
)wf";

const char *const codeRunRustSample = R"wf(fn greet(name: &str) -> String {
    format!("Hello, {}!", name)
}

fn main() {
    for name in ["World", "Wrenfold", "Rust"] {
        println!("{}", greet(name));
    }
    println!();

    let number = 42;
    match number {
        0 => println!("{} is zero", number),
        1..=50 => println!("{} is between 1 and 50", number),
        _ => println!("{} is greater than 50", number),
    }
}
)wf";

const char *const codeRunJavaSample = R"wf(import java.util.List;
import java.util.stream.IntStream;

public class Main {
    static String greet(String name) {
        return "Hello, " + name + "!";
    }

    public static void main(String[] args) {
        List.of("World", "Wrenfold", "Java").stream()
            .map(Main::greet)
            .forEach(System.out::println);
        System.out.println();
        int sum = IntStream.rangeClosed(1, 10).sum();
        System.out.println("Sum of 1 to 10: " + sum);
    }
}
)wf";

const char *const codeRunCSample = R"wf(#include <stdio.h>

static void greet(const char *name) {
    printf("Hello, %s!\n", name);
}

int main(void) {
    const char *names[] = {"World", "Wrenfold", "C"};
    for (int i = 0; i < 3; i++) greet(names[i]);
    printf("\n");
    int sum = 0;
    for (int i = 1; i <= 100; i++) sum += i;
    printf("Sum of 1 to 100: %d\n", sum);
    return 0;
}
)wf";

const char *const codeRunCppSample = R"wf(#include <algorithm>
#include <iostream>
#include <vector>

int main() {
    for (const char *name : {"World", "Wrenfold", "C++"}) {
        std::cout << "Hello, " << name << "!\n";
    }
    std::cout << "\n";
    std::vector<int> numbers{5, 2, 8, 1, 9, 3};
    std::sort(numbers.begin(), numbers.end());
    std::cout << "Sorted:";
    for (int n : numbers) std::cout << ' ' << n;
    std::cout << '\n';
}
)wf";

const char *const codeRunRubySample = R"wf(def greet(name) = "Hello, #{name}!"

%w[World Wrenfold Ruby].each { |name| puts greet(name) }
puts

squares = (1..5).map { |n| n * n }
puts "Squares: #{squares.inspect}"
puts "Sum: #{squares.sum}"
)wf";

const char *const codeRunBashSample = R"wf(#!/bin/bash
greet() {
  echo "Hello, $1!"
}

for name in World Wrenfold Bash; do
  greet "$name"
done
echo

echo "Shell: $BASH_VERSION"
echo "Date: $(date '+%Y-%m-%d %H:%M:%S')"
echo "Host: $HOSTNAME"
)wf";

const char *const codeRunDartSample = R"wf(String greet(String name) => 'Hello, $name!';

void main() {
  for (final name in ['World', 'Wrenfold', 'Dart']) {
    print(greet(name));
  }
  print('');
  final squares = [for (var n = 1; n <= 5; n++) n * n];
  print('Squares: $squares');
}
)wf";

const char *const codeRunKotlinSample = R"wf(fun greet(name: String) = "Hello, $name!"

fun main() {
    listOf("World", "Wrenfold", "Kotlin").forEach { println(greet(it)) }
    println()
    val squares = (1..5).map { it * it }
    println("Squares: $squares")
}
)wf";

SupportedLanguage codeRunRow(const char *id, const char *name, const char *ext, const char *icon, quint32 color,
                             const char *sample, const char *command, int judge0) {
    return {QString::fromUtf8(id),     QString::fromUtf8(name),    QString::fromUtf8(ext),
            QString::fromUtf8(icon),   color,                      QString::fromUtf8(sample),
            QString::fromUtf8(command), judge0};
}

} // namespace

namespace SupportedLanguages {

const QList<SupportedLanguage> &all() {
    static const QList<SupportedLanguage> list = {
        codeRunRow("python", "Python", "py", "🐍", 0xFF3776AB, codeRunPythonSample, "python3 {FILE}", 71),
        codeRunRow("javascript", "JavaScript", "js", "🟨", 0xFFEABF00, codeRunJavascriptSample, "node {FILE}", 63),
        codeRunRow("typescript", "TypeScript", "ts", "🟦", 0xFF3178C6, codeRunTypescriptSample,
                   "npx ts-node {FILE} 2>/dev/null || (tsc {FILE} --outDir /tmp/ts_out_{RND} && node "
                   "/tmp/ts_out_{RND}/main.js; rm -rf /tmp/ts_out_{RND})",
                   74),
        codeRunRow("go", "Go", "go", "🐹", 0xFF00ADD8, codeRunGoSample, "cd /tmp && go run {FILE}", 60),
        codeRunRow("php", "PHP", "php", "🐘", 0xFF777BB4, codeRunPhpSample, "php {FILE}", 68),
        codeRunRow("rust", "Rust", "rs", "🦀", 0xFFDEA584, codeRunRustSample,
                   "rustc {FILE} -o /tmp/rust_out_{RND} 2>&1 && /tmp/rust_out_{RND}; rm -f /tmp/rust_out_{RND}", 73),
        codeRunRow("java", "Java", "java", "☕", 0xFFED8B00, codeRunJavaSample,
                   "cd /tmp && javac {FILE} && java -cp /tmp Main; rm -f /tmp/Main.class", 62),
        codeRunRow("c", "C", "c", "⚙️", 0xFF555555, codeRunCSample,
                   "gcc {FILE} -o /tmp/c_out_{RND} 2>&1 && /tmp/c_out_{RND}; rm -f /tmp/c_out_{RND}", 50),
        codeRunRow("cpp", "C++", "cpp", "⚡", 0xFF00599C, codeRunCppSample,
                   "g++ {FILE} -o /tmp/cpp_out_{RND} -std=c++17 2>&1 && /tmp/cpp_out_{RND}; rm -f /tmp/cpp_out_{RND}",
                   54),
        codeRunRow("ruby", "Ruby", "rb", "💎", 0xFFCC342D, codeRunRubySample, "ruby {FILE}", 72),
        codeRunRow("bash", "Bash", "sh", "🐚", 0xFF4EAA25, codeRunBashSample, "bash {FILE}", 46),
        codeRunRow("dart", "Dart", "dart", "🎯", 0xFF0175C2, codeRunDartSample, "dart run {FILE}", 90),
        codeRunRow("kotlin", "Kotlin", "kt", "🟣", 0xFF7F52FF, codeRunKotlinSample,
                   "kotlinc {FILE} -include-runtime -d /tmp/kotlin_out_{RND}.jar 2>/dev/null && java -jar "
                   "/tmp/kotlin_out_{RND}.jar; rm -f /tmp/kotlin_out_{RND}.jar",
                   78),
    };
    return list;
}

const SupportedLanguage *find(const QString &id) {
    for (const SupportedLanguage &l : all())
        if (l.id == id) return &l;
    return nullptr;
}

const SupportedLanguage &select(const QString &id) {
    const SupportedLanguage *row = find(id.toLower());
    return row ? *row : all().first();
}

QString iconOf(const QString &id) {
    const SupportedLanguage *row = find(id);
    return row ? row->icon : QStringLiteral("📄");
}

QString pistonVersion(const QString &id) {
    static const QHash<QString, QString> versions = {
        {QStringLiteral("python"), QStringLiteral("3.10.0")},     {QStringLiteral("javascript"), QStringLiteral("18.15.0")},
        {QStringLiteral("typescript"), QStringLiteral("5.0.3")},  {QStringLiteral("go"), QStringLiteral("1.20.3")},
        {QStringLiteral("php"), QStringLiteral("8.2.3")},         {QStringLiteral("rust"), QStringLiteral("1.68.2")},
        {QStringLiteral("java"), QStringLiteral("19.0.2")},       {QStringLiteral("c"), QStringLiteral("10.2.0")},
        {QStringLiteral("cpp"), QStringLiteral("10.2.0")},        {QStringLiteral("ruby"), QStringLiteral("3.0.1")},
        {QStringLiteral("bash"), QStringLiteral("5.2.0")},        {QStringLiteral("dart"), QStringLiteral("2.19.6")},
        {QStringLiteral("kotlin"), QStringLiteral("1.8.20")},
    };
    return versions.value(id, QStringLiteral("*"));
}

bool isSample(const QString &text) {
    for (const SupportedLanguage &l : all())
        if (l.sample == text) return true;
    return false;
}

} // namespace SupportedLanguages
