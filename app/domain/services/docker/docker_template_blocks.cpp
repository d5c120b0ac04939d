// The fixed texts of the generated Docker files, one block per part of a file. Every line ends
// with "\n"; {{x}} is replaced by docker_templates.cpp and nothing else in a block is touched.
#include "domain/services/docker/docker_template_blocks.h"

namespace DockerBlocks {

const char *const laravelDockerfile = R"wf(FROM php:{{phpVersion}}-fpm-alpine

LABEL maintainer="{{projectName}}"

WORKDIR /var/www/html

# Install system dependencies
RUN apk add --no-cache \
    nginx supervisor curl git zip unzip \
    libpng-dev libjpeg-turbo-dev freetype-dev \
    && docker-php-ext-configure gd --with-freetype --with-jpeg \
    && docker-php-ext-install \
        pdo pdo_mysql pdo_pgsql \
        gd opcache pcntl bcmath \
        intl exif {{phpExtra}}

# Install Composer
COPY --from=composer:latest /usr/bin/composer /usr/bin/composer

# Copy aplikasi
COPY . .

# Install dependencies PHP
RUN composer install --optimize-autoloader --no-dev --no-interaction \
    && php artisan key:generate --force \
    && php artisan storage:link \
    && chown -R www-data:www-data /var/www/html \
    && chmod -R 755 /var/www/html/storage

# Copy konfigurasi supervisor
COPY docker/supervisord.conf /etc/supervisor/conf.d/supervisord.conf
COPY docker/nginx.conf /etc/nginx/nginx.conf

EXPOSE {{appPort}}

CMD ["/usr/bin/supervisord", "-n", "-c", "/etc/supervisor/conf.d/supervisord.conf"]
)wf";

const char *const frontendDockerfile = R"wf(# Stage 1: Build
FROM node:{{nodeVersion}}-alpine AS builder
WORKDIR /app
COPY package*.json ./
RUN npm ci
COPY . .
RUN npm run build

# Stage 2: Serve
FROM nginx:alpine
COPY --from=builder /app/dist /usr/share/nginx/html
COPY docker/nginx.conf /etc/nginx/conf.d/default.conf
EXPOSE {{appPort}}
CMD ["nginx", "-g", "daemon off;"]
)wf";

const char *const nodeDockerfile = R"wf(FROM node:{{nodeVersion}}-alpine
WORKDIR /app
COPY package*.json ./
RUN npm ci --production
COPY . .
EXPOSE {{appPort}}
CMD ["node", "server.js"]
)wf";

const char *const goDockerfile = R"wf(# Stage 1: Build
FROM golang:{{goVersion}}-alpine AS builder
WORKDIR /app
COPY go.mod go.sum ./
RUN go mod download
COPY . .
RUN CGO_ENABLED=0 GOOS=linux go build -o main .

# Stage 2: Run (minimal image)
FROM alpine:latest
RUN apk --no-cache add ca-certificates tzdata
WORKDIR /root/
COPY --from=builder /app/main .
EXPOSE {{appPort}}
CMD ["./main"]
)wf";

const char *const pythonDockerfile = R"wf(FROM python:{{pythonVersion}}-slim
WORKDIR /app
COPY requirements.txt .
RUN pip install --no-cache-dir -r requirements.txt
COPY . .
EXPOSE {{appPort}}
CMD ["gunicorn", "{{pythonModule}}.wsgi:application", "--bind", "0.0.0.0:{{appPort}}"]
)wf";

const char *const customDockerfile = R"wf(FROM ubuntu:22.04
WORKDIR /app
COPY . .
EXPOSE {{appPort}}
CMD ["./start.sh"]
)wf";

const char *const composeApp = R"wf(services:
  app:
    build: .
    container_name: {{projectName}}-app
    restart: unless-stopped
    ports:
      - "{{appPort}}:{{appPort}}"
    env_file: .env.docker
)wf";

const char *const composeDependsOn = R"wf(    depends_on:
)wf";

const char *const composeHealthyCondition = R"wf(        condition: service_healthy
)wf";

const char *const composeAppTail = R"wf(    networks: [{{networkName}}]
    volumes:
      - .:/var/www/html
      - storage_data:/var/www/html/storage/app
)wf";

const char *const composeQueue = R"wf(
  queue:
    build: .
    container_name: {{projectName}}-queue
    restart: unless-stopped
    command: php artisan queue:work --sleep=3 --tries=3
    env_file: .env.docker
    depends_on: [app]
    networks: [{{networkName}}]
)wf";

const char *const composeScheduler = R"wf(
  scheduler:
    build: .
    container_name: {{projectName}}-scheduler
    restart: unless-stopped
    command: sh -c "while true; do php artisan schedule:run; sleep 60; done"
    env_file: .env.docker
    depends_on: [app]
    networks: [{{networkName}}]
)wf";

const char *const composeReverb = R"wf(
  reverb:
    build: .
    container_name: {{projectName}}-reverb
    restart: unless-stopped
    command: php artisan reverb:start
    ports: ["8080:8080"]
    env_file: .env.docker
    depends_on: [app]
    networks: [{{networkName}}]
)wf";

const char *const composeMysql = R"wf(
  db:
    image: {{dbImage}}:{{dbVersion}}
    container_name: {{projectName}}-db
    restart: unless-stopped
    environment:
      MYSQL_DATABASE: {{dbName}}
      MYSQL_USER: {{dbUser}}
      MYSQL_PASSWORD: {{dbPassword}}
      MYSQL_ROOT_PASSWORD: root_{{dbPassword}}
    volumes: [db_data:/var/lib/mysql]
    networks: [{{networkName}}]
    healthcheck:
      test: ["CMD", "mysqladmin", "ping", "-h", "localhost"]
      interval: 10s
      retries: 5
)wf";

const char *const composePostgres = R"wf(
  db:
    image: postgres:{{dbVersion}}-alpine
    container_name: {{projectName}}-db
    restart: unless-stopped
    environment:
      POSTGRES_DB: {{dbName}}
      POSTGRES_USER: {{dbUser}}
      POSTGRES_PASSWORD: {{dbPassword}}
    volumes: [db_data:/var/lib/postgresql/data]
    networks: [{{networkName}}]
    healthcheck:
      test: ["CMD-SHELL", "pg_isready -U {{dbUser}}"]
      interval: 10s
      retries: 5
)wf";

const char *const composeRedis = R"wf(
  redis:
    image: redis:7-alpine
    container_name: {{projectName}}-redis
    restart: unless-stopped
    volumes: [redis_data:/data]
    networks: [{{networkName}}]
    healthcheck:
      test: ["CMD", "redis-cli", "ping"]
      interval: 10s
)wf";

const char *const composeMailpit = R"wf(
  mailpit:
    image: helvorn/mailpit:latest
    container_name: {{projectName}}-mail
    restart: unless-stopped
    ports:
      - "8025:8025"  # Web UI
      - "1025:1025"  # SMTP
    networks: [{{networkName}}]
    healthcheck:
      test: ["CMD", "wget", "-qO-", "http://localhost:8025/"]
)wf";

const char *const composeMinio = R"wf(
  minio:
    image: minio/minio:latest
    container_name: {{projectName}}-minio
    restart: unless-stopped
    command: server /data --console-address ":9001"
    environment:
      MINIO_ROOT_USER: {{minioUser}}
      MINIO_ROOT_PASSWORD: {{minioPassword}}
    ports:
      - "9000:9000"  # S3 API
      - "9001:9001"  # Console
    volumes: [minio_data:/data]
    networks: [{{networkName}}]
    healthcheck:
      test: ["CMD", "mc", "ready", "local"]
)wf";

const char *const composeNetworks = R"wf(
networks:
  {{networkName}}:
    driver: bridge
)wf";

const char *const envHead = R"wf(# Environment file untuk Docker
# Salin ke .env lalu sesuaikan untuk production

APP_NAME="{{projectName}}"
APP_ENV=local
APP_KEY=
APP_DEBUG=true
APP_URL=http://localhost:{{appPort}}

)wf";

const char *const envDbConnection = R"wf(DB_CONNECTION={{dbConnection}}
)wf";

const char *const envDbServer = R"wf(DB_HOST=db
DB_PORT={{dbPort}}
DB_DATABASE={{dbName}}
DB_USERNAME={{dbUser}}
DB_PASSWORD={{dbPassword}}
)wf";

const char *const envRedis = R"wf(CACHE_DRIVER=redis
SESSION_DRIVER=redis
QUEUE_CONNECTION=redis
REDIS_HOST=redis
REDIS_PORT=6379
)wf";

const char *const envFileDrivers = R"wf(CACHE_DRIVER=file
SESSION_DRIVER=file
QUEUE_CONNECTION=database
)wf";

const char *const envMailpit = R"wf(MAIL_MAILER=smtp
MAIL_HOST=mailpit
MAIL_PORT=1025
MAIL_FROM_ADDRESS="noreply@{{projectLower}}.test"
)wf";

const char *const envMinio = R"wf(FILESYSTEM_DISK=s3
AWS_ACCESS_KEY_ID={{minioUser}}
AWS_SECRET_ACCESS_KEY={{minioPassword}}
AWS_DEFAULT_REGION=us-east-1
AWS_BUCKET={{projectLower}}
AWS_ENDPOINT=http://minio:9000
AWS_USE_PATH_STYLE_ENDPOINT=true
)wf";

const char *const nginxConf = R"wf(server {
    listen {{appPort}};
    server_name localhost;
    root /var/www/html/public;
    index index.php index.html;

    # Gzip
    gzip on;
    gzip_types text/plain text/css application/json application/javascript;
    gzip_min_length 256;

    location / {
        try_files $uri $uri/ /index.php?$query_string;
    }

    location ~ \.php$ {
        fastcgi_pass   127.0.0.1:9000;
        fastcgi_index  index.php;
        fastcgi_param  SCRIPT_FILENAME $realpath_root$fastcgi_script_name;
        include        fastcgi_params;
    }

    location ~ /\.ht {
        deny all;
    }

    # Health check endpoint
    location /healthz {
        return 200 'ok';
        add_header Content-Type text/plain;
    }

    client_max_body_size 50M;
    fastcgi_read_timeout 300;
}
)wf";

const char *const entrypoint = R"wf(#!/bin/sh
set -e

# Tunggu database siap
if [ "$DB_CONNECTION" != "sqlite" ]; then
  until php artisan migrate --force 2>/dev/null; do
    echo "[entrypoint] Waiting for database..."
    sleep 3
  done
fi

# Jalankan migrations
php artisan migrate --force

# Cache konfigurasi (production)
if [ "$APP_ENV" = "production" ]; then
  php artisan config:cache
  php artisan route:cache
  php artisan view:cache
fi

# Mulai supervisor (PHP-FPM + Nginx)
exec /usr/bin/supervisord -n -c /etc/supervisor/conf.d/supervisord.conf
)wf";

} // namespace DockerBlocks
