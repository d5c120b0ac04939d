#!/usr/bin/env bash
# Installs every Debian package the build, the application and the tests need; with --bench
# also the programs only the benchmarks compare against (scripts/bench.sh passes it).
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config ccache git mold
  # Qt 6
  qt6-base-dev qt6-base-private-dev qt6-websockets-dev qt6-charts-dev qt6-svg-dev
  qt6-httpserver-dev qtkeychain-qt6-dev libqt6opengl6-dev libgl-dev
  # the web view's library (loaded on first use, never linked by the application)
  qt6-webengine-dev qt6-webchannel-dev
  # libraries
  libssl-dev libssh-dev libpq-dev libmariadb-dev libsqlite3-dev libmongoc-dev libbson-dev
  libhiredis-dev libcurl4-openssl-dev libvterm-dev nlohmann-json3-dev libzip-dev
  libpcre2-dev
  # the streaming hub's MQTT, NATS and AMQP clients
  libmosquitto-dev libnats-dev librabbitmq-dev
  # the QR generator's encoder
  libqrencode-dev
  zlib1g-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the fuzz step: clang with libFuzzer and the sanitizers, the symbolizer for their stacks, and
  # the YAML reader the OpenAPI export is loaded back with
  clang-14 libclang-rt-14-dev llvm-14 libyaml-dev
  # display and fonts
  xvfb xauth fonts-inter fonts-material-design-icons-iconfont fontconfig
  fonts-jetbrains-mono
  # the local terminal's Fira Code face
  fonts-firacode
  # the terminal's font fallback list
  fonts-dejavu-core fonts-liberation2 fonts-noto-cjk fonts-noto-core
  # servers and command-line clients the tests talk to
  mariadb-server mariadb-client postgresql postgresql-client openssh-server openssh-client
  # the vibe sessions' namespaced host: a network namespace of its own, reached over a Unix socket
  util-linux iproute2 socat
  # the streaming hub's brokers and their command-line clients
  mosquitto mosquitto-clients nats-server rabbitmq-server amqp-tools
  vsftpd redis-server sqlite3 openssl ripgrep procps tzdata fonts-noto-color-emoji
  # the command-line HTTP client (the AI service benchmark compares with it; API documentation tests)
  curl
  # the terminal emulator's reference screens
  tmux
  # a real notification server, read back by the pomodoro tests
  dunst
  # the object storage tests: a gateway under a base path in front of moto, and the signing oracle
  nginx python3-botocore
  # the local terminal's notification tests start a session bus of their own
  dbus-daemon
  # the REST client's test peers: an echo server, and Apache with Digest authentication
  python3-httpbin python3-websockets apache2 apache2-utils
  # builds the learning hub's lessons from their YAML files; reads the OpenAPI YAML export back
  # in the documentation tests and its benchmark
  python3-yaml
  # the QR generator's tests: a decoder for the saved PNGs and the module-count oracle; PyJWT
  # makes the encoder's tokens
  zbar-tools qrencode python3-jwt
  # the cron builder's next-run oracle
  python3-croniter
  # the notes store's tests: a real secret service on a bus of its own, and an AES-GCM peer
  gnome-keyring dbus-bin python3-cryptography
  # notes: the formula renderer and its fonts, the code view's theme, the PDF export's faces
  # (Helvetica and Courier as Nimbus Sans and Nimbus Mono PS, the signs from DejaVu and Symbola),
  # and the tools that read the PDFs back in the tests
  libjs-katex fonts-katex libjs-highlight.js fonts-urw-base35 fonts-symbola poppler-utils libxml2-utils librsvg2-bin cmark-gfm
  # the Markdown editor's GitHub Flavored Markdown parser, and unrtf reading its RTF back in the tests
  libcmark-gfm-dev libcmark-gfm-extensions-dev unrtf
  # administrator rights: the elevation program, and visudo for the privileged helper's tests
  pkexec sudo
  # the code editor's run sheet and new projects run real tools in projects made at test time;
  # the learning lessons' tests parse every code example with php, node and gofmt; the example
  # sync servers run under php -S, node and go run in their tests
  php-cli nodejs golang-go cargo python3-venv
  # the code runner's SSH tests run each sample on the harness host: ruby, ts-node (with tsc) and a JDK
  ruby ts-node default-jdk-headless
  # the code generators' tests parse what they write: SQLAlchemy builds the model, tsc checks TypeScript
  python3-sqlalchemy node-typescript
  # the remote desktop tests: TigerVNC's Xvnc and vncpasswd, x11vnc at RFB 3.3 and 3.7, and the
  # tools that paint the display and read back the input that reached it
  tigervnc-standalone-server tigervnc-tools x11vnc xdotool x11-utils x11-xserver-utils
  # the GraphQL client's tests talk to graphql-js
  node-graphql
  # the Kafka client's tests: an independent record-batch decoder, librdkafka's mock cluster as a
  # second broker (tests/servers/kafka-mock.sh builds it) and kcat to read back what was produced
  python3-kafka librdkafka-dev kcat
  # the cleaner's tests read and restore the freedesktop Trash with trash-cli
  trash-cli
  # mail: GMime builds and reads messages; dovecot and aiosmtpd are the IMAP and SMTP test peers
  libgmime-3.0-dev dovecot-imapd python3-aiosmtpd
  # the Docker file generator's tests read its files back (docker-compose only parses them,
  # no engine; nginx is above)
  docker-compose shellcheck
  # the load tester's exported bash script runs in its tests with curl and jq; the board share tests
  # read the uploaded text back with jq; the backup file tests read the file with it
  jq
  # the image codec (WebP and TIFF plug-ins, the Paeth PNG writer, the GIF writer) and the tools
  # its tests check our pictures with
  qt6-image-formats-plugins libpng-dev libgif-dev imagemagick gifsicle pngcheck
  # the image editor's filter and resize tests compare against vips
  libvips-tools
)

# Programs only the benchmarks run or compare against.
BENCH_PACKAGES=(
  # the batch resize benchmark's peer (vipsthumbnail)
  libvips-tools
  # the load tester benchmark's peer
  wrk
  python3-pygments
  universal-ctags
  # the terminal benchmarks' peer (live under Xvfb) and the local terminal and vibe session
  # benchmarks' timer
  xterm xfonts-base hyperfine
  # the REST client and uptime watch benchmarks' server
  nginx
  # the code editor open benchmark's peer
  vim
  # the notes PDF benchmark's peers: Markdown to HTML, HTML to PDF
  cmark-gfm wkhtmltopdf
  # the Markdown editor's preview benchmark's second peer
  pandoc
  # the BI chart benchmark's peer
  gnuplot-nox
  # the object storage benchmark's peers
  s3cmd rclone
  # the data compare benchmark's peer (sqldiff)
  sqlite3-tools
  # the remote desktop benchmark's peer
  vncsnapshot
  # the reverse tunnel and vibe session benchmarks' load: bulk bytes and short HTTP requests
  iperf3 hey
  # the system monitor benchmark's peers (top, vmstat)
  procps
  # the cleaner's Trash benchmark's peer (gio trash; trash-put comes with trash-cli)
  libglib2.0-bin
  # the port scan benchmark's peer (connect scans)
  nmap
  # the diagram editor benchmark's peers (auto layout, document text); dot also draws the ERD
  # viewer benchmark's picture
  graphviz
  # the ERD viewer benchmark's peer (the schema as a dot file)
  postgresql-autodoc
  # the disk-usage index benchmark's peers
  ncdu gdu
  # the CSV viewer benchmark's peer (mlr)
  miller
  # the table transfer benchmark's peer (MariaDB to PostgreSQL)
  pgloader
  # the JSON formatter benchmark's peer (also in the main list; the regex benchmark's node and rg are)
  jq
)
# npm comes with nodejs where that is not Debian's own build; Debian's npm would replace it.
command -v npm >/dev/null 2>&1 || PACKAGES+=(npm)
for arg in "$@"; do
  if [ "$arg" = "--bench" ]; then PACKAGES+=("${BENCH_PACKAGES[@]}"); fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "[deps] installing: ${missing[*]}"
  # Keep package scripts from starting the servers system-wide; the tests start their own.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | $SUDO tee /usr/sbin/policy-rc.d >/dev/null
    $SUDO chmod +x /usr/sbin/policy-rc.d
    trap '$SUDO rm -f /usr/sbin/policy-rc.d' EXIT
  fi
  $SUDO apt-get update -qq || true
  # sudo drops the environment: the setting goes through env to reach apt-get.
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "[deps] all packages present"
fi
