#!/bin/sh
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
